/*
 * Builds the string items of the window's drop-down lists as vectors: fixed words first, then
 * numbered runs added by AppendNumbered. The time lists come from HalfMinuteText, so each item's
 * index stands for a count of half minutes.
 */
#include "workbench/ItemLists.h"

namespace workbench {

namespace {

void AppendNumbered(std::vector<std::string>& items, const std::string& text, int first, int last)
{
    // Both ends are included, so ("Grp ", 1, 16) adds 16 items; with first above last nothing is
    // added.
    for (int n = first; n <= last; ++n) items.push_back(text + std::to_string(n));
}

} // namespace

std::vector<std::string> AddressList()
{
    std::vector<std::string> items{"All"};
    AppendNumbered(items, "Grp ", 1, 16);
    AppendNumbered(items, "Short ", 1, 64);
    return items;
}

std::vector<std::string> CommandList()
{
    std::vector<std::string> items{"Off",           "Up",
                                   "Down",          "Step Up",
                                   "Step Down",     "Recall Max Level",
                                   "Recall Min Level", "Step Down and Off",
                                   "On and Step Up"};
    AppendNumbered(items, "Goto Scene ", 1, 16);
    AppendNumbered(items, "DAPC ", 0, 255);
    items.emplace_back();
    return items;
}

std::vector<std::string> GroupList()
{
    std::vector<std::string> items{"None"};
    AppendNumbered(items, "Group ", 1, 16);
    return items;
}

std::vector<std::string> SceneList()
{
    std::vector<std::string> items;
    AppendNumbered(items, "", 1, 16);
    return items;
}

std::string HalfMinuteText(int n)
{
    // For n = 254, h = 2 and r = 14, which gives "2 h  7 min". For n = 120 the result is "1 h   ",
    // because the minute part is dropped when r is 0.
    const int h = n / 120;
    const int r = n % 120;
    const std::string minutes = std::to_string(r / 2) + (r % 2 ? ",5" : "") + " min";
    if (h == 0) return "  " + minutes;
    if (r == 0) return std::to_string(h) + " h   ";
    return std::to_string(h) + " h  " + minutes;
}

std::vector<std::string> HalfMinuteList()
{
    std::vector<std::string> items;
    for (int n = 1; n <= 254; ++n) items.push_back(HalfMinuteText(n));
    return items;
}

std::vector<std::string> SensorTimeList()
{
    std::vector<std::string> items = HalfMinuteList();
    // Dropping the first item shifts every index by one, so item 0 stands for 2 half minutes.
    items.erase(items.begin());
    return items;
}

} // namespace workbench
