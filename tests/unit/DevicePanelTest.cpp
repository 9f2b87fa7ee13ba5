// The device panel's rules without a window: group answers, level texts,
// scene levels and the settings' range.

#include "workbench/core/DevicePanel.h"
#include "dali/DaliFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using workbench::DeviceSettings;
using workbench::GroupReadIsBad;
using workbench::LevelToPercentText;
using workbench::WalkGroupAnswers;

TEST(GroupAnswers, OnlyABackwardFrameCountsAsAnswer)
{
    dali::DaliSendFrame frame;
    frame.AnswerValue = 0x12;
    for (int status : {0, 2, 3, 4}) {
        frame.AnswerStatus = uint8_t(status);
        // Even with a value set, statuses 0, 2, 3 and 4 yield no answer.
        EXPECT_EQ(workbench::AnswerOf(frame), std::nullopt) << status;
    }
    frame.AnswerStatus = 1;
    EXPECT_EQ(workbench::AnswerOf(frame), std::optional<uint8_t>(0x12));
}

TEST(GroupAnswers, BadReadRule)
{
    const std::optional<uint8_t> none;
    struct Case {
        std::optional<uint8_t> low, high;
        bool bad;
    } cases[] = {
        {none, 0x00, true},  {0x00, none, true},  {none, none, true},  {0x04, 0x02, true},
        {0x00, 0x00, false}, {0x12, 0x00, false}, {0x00, 0x80, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupReadIsBad(c.low, c.high), c.bad)
            << int(c.low.value_or(0xEE)) << " " << int(c.high.value_or(0xEE));
}

// currentGroup is one above the lowest set group number, or 0 when none is set; removals list the
// other set groups by number. Example: high byte 0x06 sets groups 9 and 10, so current is 10 and
// removals is {10}.
TEST(GroupAnswers, WalkKeepsTheLowestGroupAndRemovesTheOthers)
{
    struct Case {
        uint8_t low, high;
        int current;
        std::vector<int> removals;
    } cases[] = {
        {0x00, 0x00, 0, {}},
        {0x08, 0x00, 4, {}},
        {0x12, 0x00, 2, {4}},
        {0x00, 0x01, 9, {}},
        {0x00, 0x06, 10, {10}},
        {0x80, 0x00, 8, {}},
        {0xFF, 0x00, 1, {1, 2, 3, 4, 5, 6, 7}},
        // Not let through by the bad-read rule, but the walk still keeps one group.
        {0x04, 0x02, 3, {9}},
    };
    for (const Case& c : cases) {
        const workbench::GroupWalk walk = WalkGroupAnswers(c.low, c.high);
        EXPECT_EQ(walk.currentGroup, c.current) << int(c.low) << " " << int(c.high);
        EXPECT_EQ(walk.removals, c.removals) << int(c.low) << " " << int(c.high);
    }
}

TEST(LevelText, CurveAndSpecialValues)
{
    // Outside 0 to 255 the text is ERR, and 255 is N/A. Below 10% two decimals are shown and from
    // 10% one (169 gives 9.82%, 170 gives 10.1%); 0 and 254 give whole numbers.
    const std::pair<int, const char*> cases[] = {
        {-5, "ERR"},    {-1, "ERR"},    {256, "ERR"},   {100000, "ERR"}, {255, "N/A"},
        {0, "0%"},      {254, "100%"},  {1, "0.10%"},   {2, "0.10%"},    {3, "0.11%"},
        {85, "0.99%"},  {86, "1.02%"},  {100, "1.49%"}, {128, "3.21%"},  {150, "5.85%"},
        {169, "9.82%"}, {170, "10.1%"}, {200, "22.9%"}, {214, "33.5%"},  {253, "97.3%"},
    };
    for (const auto& [level, text] : cases)
        EXPECT_EQ(LevelToPercentText(level, "."), text) << level;
}

TEST(LevelText, TakesTheSeparatorGiven)
{
    // The separator given replaces the decimal point; 254 gives a whole number, so none appears.
    EXPECT_EQ(LevelToPercentText(128, ","), "3,21%");
    EXPECT_EQ(LevelToPercentText(200, ","), "22,9%");
    // The separator is inserted byte for byte. The literal is split so that the hex escape does
    // not take in the following digits.
    EXPECT_EQ(LevelToPercentText(1, "\xD9\xAB"), "0\xD9\xAB"
                                                 "10%");
    EXPECT_EQ(LevelToPercentText(254, ","), "100%");
}

TEST(SceneLevel, OnlyZeroTo254IsALevel)
{
    // Anything outside 0 to 254 is stored as 255, and only 0 to 254 counts as a stored level.
    const std::pair<int, int> cases[] = {{0, 0},     {128, 128}, {254, 254}, {255, 255},
                                         {300, 255}, {-1, 255},  {-5, 255}};
    for (const auto& [level, stored] : cases) {
        EXPECT_EQ(workbench::SceneLevelForModel(level), stored) << level;
        EXPECT_EQ(workbench::SceneLevelIsStored(level), level == stored && level != 255) << level;
    }
}

TEST(DeviceSettingsTable, RangeIsWhatTheDtrHolds)
{
    // The accepted range is 0 to 255, the range of one DTR byte.
    for (int v : {0, 1, 254, 255})
        EXPECT_TRUE(workbench::SettingInRange(v)) << v;
    for (int v : {-99, -1, 256, 300, 999, 1000})
        EXPECT_FALSE(workbench::SettingInRange(v)) << v;
    // The message takes the setting's name from its DeviceSettings entry.
    EXPECT_EQ(workbench::SettingRangeError(DeviceSettings()[2]), "ERROR: Min Level out of range (0 to 255)");
    EXPECT_EQ(workbench::SettingRangeError(DeviceSettings()[5]), "ERROR: Fade Rate out of range (0 to 255)");
}
