#pragma once
// The device panel's rules that need no window: reading a device's group
// answers, the percent text of a DALI level, scene levels as the model keeps
// them, and the six device settings with their range check.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dali {
struct DaliSendFrame;
}

namespace workbench {

// The answer byte of a query, when the controller delivered a backward frame
// (status 1); every other status, 0 included, is no answer.
std::optional<uint8_t> AnswerOf(const dali::DaliSendFrame& frame);

// A group read is bad when either bank went unanswered or the device sits in
// groups of both banks.
bool GroupReadIsBad(std::optional<uint8_t> groups0to7, std::optional<uint8_t> groups8to15);

struct GroupWalk {
    // 0: in no group; else the DALI group kept plus 1 (the group list's index).
    int currentGroup = 0;
    // Groups to remove from the device, in the order found.
    std::vector<int> removals;
};

// Keeps the lowest group of the two answer bytes and removes every further one.
GroupWalk WalkGroupAnswers(uint8_t groups0to7, uint8_t groups8to15);

// The label text of a DALI level: "ERR" outside 0..255, "N/A" for 255, "0%",
// "100%" for 254, else the DALI curve with two decimals below 10 % and one
// above. The separator is copied in as given; the rest is ASCII.
std::string LevelToPercentText(int level, std::string_view decimalSeparator);

// What the model records for a scene level: 0..254 as it is, anything else
// 255 (not in the scene).
int SceneLevelForModel(int level);
bool SceneLevelIsStored(int level);

struct DeviceSetting {
    const char* caption;      // the caption above its edit
    const char* key;          // its key in the device's section
    const char* storeCommand; // the catalogue command that copies the DTR into it
    int32_t editDefault;      // taken for an edit text that is not a number
    int32_t modelDefault;     // taken for a missing key when a device is chosen
};

// Power-on, system-failure, minimum, maximum level, fade time, fade rate: the
// order in which the buttons send them.
const std::array<DeviceSetting, 6>& DeviceSettings();

// The DTR holds one byte: a setting outside it cannot be sent.
bool SettingInRange(int32_t value);
// "ERROR: <caption> out of range (0 to 255)"
std::string SettingRangeError(const DeviceSetting& setting);

// "Device<a>" and "Szene<s>".
std::string DeviceSection(int32_t address);
std::string SceneKey(int scene);

} // namespace workbench
