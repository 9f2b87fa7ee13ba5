/*
 * Turns a query frame into an optional answer byte, judges and walks a device's two group answer
 * bytes, and formats a DALI level as percent text. It also holds the six device settings with
 * their range check, and builds the model's section and key names. The functions share no state.
 * The settings table is a static built on the first call and handed out by reference.
 */
#include "workbench/core/DevicePanel.h"

#include "dali/DaliFrame.h"

#include <cmath>

namespace workbench {

std::optional<uint8_t> AnswerOf(const dali::DaliSendFrame& frame)
{
    if (frame.AnswerStatus != 1) return std::nullopt;
    return frame.AnswerValue;
}

bool GroupReadIsBad(std::optional<uint8_t> groups0to7, std::optional<uint8_t> groups8to15)
{
    if (!groups0to7 || !groups8to15) return true;
    // A device that answered for both banks and sits in groups of only one bank, or in no group
    // (both bytes 0), passes.
    return *groups0to7 != 0 && *groups8to15 != 0;
}

GroupWalk WalkGroupAnswers(uint8_t groups0to7, uint8_t groups8to15)
{
    GroupWalk walk;
    int found = 0;
    const std::pair<uint8_t, int> banks[] = {{groups0to7, 0}, {groups8to15, 8}};
    for (const auto& [bits, first] : banks) {
        for (int i = 0; i < 8; ++i) {
            if (!((bits >> i) & 1)) continue;
            // Bits are scanned from bit 0 of the lower bank, then the upper bank, so the lowest
            // group is kept: bytes 0x05 and 0x01 give currentGroup 1 and removals 2 and 8.
            if (++found == 1)
                walk.currentGroup = first + i + 1;
            else
                walk.removals.push_back(first + i);
        }
    }
    return walk;
}

namespace {

// value / 10^decimals as text, the value already rounded to those digits.
std::string FixedText(long long scaled, int decimals, std::string_view separator)
{
    long long unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    std::string fraction = std::to_string(scaled % unit);
    // Left-pads the fraction to exactly `decimals` digits: 1203 with 2 decimals gives "03", hence
    // "12.03".
    fraction.insert(0, size_t(decimals) - fraction.size(), '0');
    return std::to_string(scaled / unit) + std::string(separator) + fraction;
}

} // namespace

std::string LevelToPercentText(int level, std::string_view decimalSeparator)
{
    if (level < 0 || level > 255) return "ERR";
    if (level == 255) return "N/A";
    if (level == 0) return "0%";
    if (level == 254) return "100%";
    // Level 1 gives 10^-1, shown as "0.10%"; level 254 would give 10^2, which is why it is
    // answered above as "100%".
    const double p = std::pow(10.0, (level - 1) * 3.0 / 253.0 - 1.0);
    // Formatted by hand: printf would follow whatever C locale the process has.
    if (p < 10) return FixedText(std::llround(p * 100), 2, decimalSeparator) + "%";
    // From 10 % up one decimal: p = 12.34 becomes llround(123.4) = 123, shown as "12.3%".
    return FixedText(std::llround(p * 10), 1, decimalSeparator) + "%";
}

bool SceneLevelIsStored(int level)
{
    return level >= 0 && level < 255;
}

int SceneLevelForModel(int level)
{
    return SceneLevelIsStored(level) ? level : 255;
}

const std::array<DeviceSetting, 6>& DeviceSettings()
{
    static const std::array<DeviceSetting, 6> settings{{
        {"Power on Level", "PowerOnLevel", "StDTRPowerOn", 254, 254},
        {"Sys Failure Level", "Sysfailure", "StDTRSysfailure", 254, 254},
        {"Min Level", "MinLevel", "StDTRMin", 1, 1},
        {"Max Level", "MaxLevel", "StDTRMax", 254, 254},
        {"Fade Time", "FadeTime", "StDTRFadeTime", 1, 1},
        // The edit falls back to 1, the model's readers to 6: both as the tool always did.
        {"Fade Rate", "FadeRate", "StDTRFadeRate", 1, 6},
    }};
    return settings;
}

bool SettingInRange(int32_t value)
{
    return value >= 0 && value <= 255;
}

std::string SettingRangeError(const DeviceSetting& setting)
{
    return std::string("ERROR: ") + setting.caption + " out of range (0 to 255)";
}

std::string DeviceSection(int32_t address)
{
    return "Device" + std::to_string(address);
}

std::string SceneKey(int scene)
{
    return "Szene" + std::to_string(scene);
}

} // namespace workbench
