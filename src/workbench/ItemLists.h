#pragma once
// The item lists of the main window's drop-down lists.

#include <string>
#include <vector>

namespace workbench {

// "All", "Grp 1".."Grp 16", "Short 1".."Short 64" (81 items).
std::vector<std::string> AddressList();
// "Off" .. "On and Step Up", "Goto Scene 1".."16", "DAPC 0".."255", "" (282 items).
std::vector<std::string> CommandList();
// "None", "Group 1".."Group 16".
std::vector<std::string> GroupList();
// "1".."16".
std::vector<std::string> SceneList();
// n half minutes as the time lists show them: "  0,5 min", "1 h   ", "2 h  7 min".
std::string HalfMinuteText(int n);
// Item i stands for i + 1 half minutes (254 items).
std::vector<std::string> HalfMinuteList();
// Item i stands for i + 2 half minutes (253 items).
std::vector<std::string> SensorTimeList();

} // namespace workbench
