/*
 * Turns enumerated device properties into the port list and its preselected stick entry. It also
 * holds the text and value rules the port window applies: a list item's port number, the text
 * after opening, the connect watchdog count, and the check of a typed base ID with its texts.
 * ScanPorts builds one search text per device with DeviceSearchText, takes the COM name from it
 * with ComNameFromSearchText, and skips the device when either gives nothing. None of these
 * functions keeps state; the watchdog count lives with the caller.
 */
#include "link/PortScan.h"

#include "link/Esp3.h"
#include "platform/core/TextConv.h"

namespace enocean {

namespace {

bool Fits(const std::optional<std::string>& property, std::size_t terminatorBytes)
{
    // A missing property and one whose text plus terminator exceeds the 300-byte buffer both count
    // as unreadable: a 299-character friendly name with one terminator fits, a 299-character
    // hardware ID with two does not.
    return property && property->size() + terminatorBytes <= PropertyBufferSize;
}

} // namespace

std::optional<std::string> DeviceSearchText(const platform::DeviceProperties& device)
{
    struct Field {
        const char* label;
        const std::optional<std::string>& value;
        std::size_t terminatorBytes;
    };
    // The hardware ID is a list of strings ending in an empty one.
    const Field fields[] = {
        {"", device.hardwareId, 2},
        {"   ------ SPDRP_FRIENDLYNAME: ", device.friendlyName, 1},
        {"   ------ SPDRP_CLASS:  ", device.className, 1},
        {"   ------ SPDRP_DEVICEDESC:  ", device.description, 1},
        {"   ------ SPDRP_MFG:  ", device.manufacturer, 1},
        {"   ------ SPDRP_PHYSICAL_DEVICE_OBJECT_NAME:  ", device.devicePath, 1},
    };
    std::string text;
    bool anyRead = false;
    for (const Field& field : fields) {
        // The label goes in whether or not its property is read, so the labels of unreadable
        // properties still appear and keep their order.
        text += field.label;
        if (!Fits(field.value, field.terminatorBytes)) continue;
        text += ' ';
        text += *field.value;
        anyRead = true;
    }
    if (!anyRead) return std::nullopt;
    return text;
}

std::optional<std::string> ComNameFromSearchText(std::string_view searchText)
{
    const std::size_t at = searchText.find("(COM");
    if (at == std::string_view::npos) return std::nullopt;
    // From the C on, as many characters as the text length minus its 1-based
    // position, at most six.
    const std::size_t start = at + 1;
    // Example: in "Port (COM12) x" the find gives 5, start 6, length min(14-6-1, 6) = 6, so the
    // slice is "COM12)" and the bracket is cut below; in "X (COM7)" length is min(8-3-1, 6) = 4,
    // giving "COM7" without the closing bracket.
    const std::size_t length = std::min<std::size_t>(searchText.size() - start - 1, 6);
    std::string name = platform::Trim(searchText.substr(start, length));
    if (const std::size_t close = name.find(')'); close != std::string::npos) name.erase(close);
    return name;
}

PortScanResult ScanPorts(const std::vector<platform::DeviceProperties>& devices)
{
    PortScanResult result;
    for (const auto& device : devices) {
        const auto text = DeviceSearchText(device);
        if (!text) continue;
        const auto name = ComNameFromSearchText(*text);
        if (!name) continue;
        result.items.push_back(*name);
        // The stick's hardware ID may match anywhere in the search text; when several devices
        // match, the last one wins the preselection, which stays -1 when none does.
        if (text->find(StickHardwareId) != std::string::npos)
            result.preselection = static_cast<int>(result.items.size()) - 1;
    }
    return result;
}

int PortNumberOfItem(std::string_view itemText)
{
    // The first three characters are skipped, so "COM12" gives 12; an item of three characters or
    // fewer passes an empty text.
    return platform::StrToInt(itemText.size() > 3 ? itemText.substr(3) : std::string_view());
}

std::string PortOpenedText(int portNumber)
{
    return "Port " + std::to_string(portNumber) + " opened";
}

bool WatchdogTick(int& tickCount, bool portOpen, uint32_t stickOwnId)
{
    // No counting while the port is closed or once the stick's own ID is known, and no reset here
    // either: with the limit 20 the 21st counting tick returns true, and so does every later one
    // while the count stays.
    if (!portOpen || stickOwnId != 0) return false;
    ++tickCount;
    return tickCount > WatchdogTickLimit;
}

NewBaseId CheckNewBaseId(std::string_view editText)
{
    NewBaseId result;
    // An empty field returns the default, NoChange with ID 0.
    if (editText.empty()) return result;
    // The text goes in with a 0x prefix, and anything that does not convert falls back to 0, which
    // counts as no change like a typed 0. Example: "FF800000" is the first allowed ID and Valid;
    // "FFFFFF81" lies past LastBaseId and is OutOfRange.
    result.id = static_cast<uint32_t>(platform::StrToIntDef("0x" + std::string(editText), 0));
    if (result.id == 0)
        result.check = BaseIdCheck::NoChange;
    else if (result.id < FirstBaseId || result.id > LastBaseId)
        result.check = BaseIdCheck::OutOfRange;
    else
        result.check = BaseIdCheck::Valid;
    return result;
}

const char* const ChangeIdWarningText =
    "IMPORTANT: This function can only be used 10 times to change the base ID. There is no possibility to "
    "reset this constraint. Also power off/on will not allow more than 10 changes!";

std::string CurrentBaseIdText(uint32_t stickOwnId)
{
    return "current base ID = " + IdText(stickOwnId);
}

std::string ChangeIdQuestionText(uint32_t newId)
{
    return std::string(ChangeIdWarningText) + " Change ID to " + IdText(newId) + " ?";
}

} // namespace enocean
