#pragma once
// The rules of "Write Configuration to devices" that need no window: which
// group a stored value names, the six device settings with their defaults and
// store commands, and the progress positions.

#include <array>
#include <string_view>

namespace workbench {

// DALI group 0..15 named by a stored group item (1..16), or -1 for none
// (0, -1 and any other value).
int TargetGroup(int storedGroupItem);

struct DeviceSetting {
    std::string_view key;
    int defaultValue;
    std::string_view storeCommand;
};

// In the order they are written.
inline constexpr std::array<DeviceSetting, 6> DeviceSettings{{
    {"PowerOnLevel", 254, "StDTRPowerOn"},
    {"Sysfailure", 254, "StDTRSysfailure"},
    {"MinLevel", 1, "StDTRMin"},
    {"MaxLevel", 254, "StDTRMax"},
    {"FadeTime", 1, "StDTRFadeTime"},
    {"FadeRate", 6, "StDTRFadeRate"},
}};

// A scene key's level meaning "not in the scene".
inline constexpr int SceneNotUsed = 255;

// Position of the progress bar at step n of the run: short addresses are
// steps 0..63, push-button entries follow, then timer entries.
int TransferProgress(int step, int buttonEntries, int timerEntries);

} // namespace workbench
