// Configuration messages of the controller's entries, byte for byte.

#include "workbench/core/ControllerEntries.h"
#include "dali/FrameText.h"
#include "workbench/core/Transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace workbench;

namespace {

// Renders a payload as two uppercase hex digits per byte, with one space between bytes and none at
// either end. An empty payload gives an empty string, and {0x0A, 0xFF} gives "0A FF". The expected
// strings in the tables below are written in this form.
std::string Hex(const RadioPayload& p)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : p) {
        // The space goes in before every byte except the first, which keeps the end of the text
        // free of a separator.
        if (!text.empty()) text += ' ';
        // High nibble first, then the low one: 0xB3 gives 'B' from 0xB3 >> 4 = 11 and '3' from
        // 0xB3 & 15 = 3.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Address and command byte of one frame, as DaliFrameFromText yields them from text; both start at
// 0.
struct Frame {
    uint8_t address = 0;
    uint8_t command = 0;
};

// Lets the cases name their target and command in words, so the address and command bytes come
// from the text converter rather than from numbers written here.
Frame FrameOf(const char* address, const char* command)
{
    Frame f;
    dali::DaliFrameFromText(f.address, f.command, address, command);
    return f;
}

} // namespace

// Byte 0 is fixed per message function. Byte 1 of a button entry packs the entry index times 4
// plus the key index, so (2, 1) gives 9 and (19, 3) gives 0x4F. The 32-bit ID follows, least
// significant byte first. Clearing messages keep that index byte and fill the six bytes after it
// with FF.
TEST(ControllerEntries, MessagesCarryTheirFieldsInOrder)
{
    const Frame short5Max = FrameOf("Short 5", "Recall Max Level");
    const Frame allOff = FrameOf("All", "Off");
    // Byte 8 is the CRC-8 of bytes 0 to 7 (polynomial 0x07, start 0), worked out by hand.
    const struct {
        const char* what;
        RadioPayload payload;
        // In the timer cases a source index s goes out as s - 1 and index 0 as FF, so 17 gives
        // 0x10 and 36 gives 0x23. The time item goes out as item + 1, so 3 gives 04 and 253 gives
        // FE. Startup item n is n * 10 seconds in four bytes, least significant first: 8639 gives
        // 86390 = 0x015176 = 76 51 01 00, and item 0 fills all four with FF.
        std::string bytes;
    } cases[] = {
        {"entry 3, key 2, 0x0019A2B3, Short 5 Recall Max Level",
         ButtonEntryMessage(2, 1, 0x0019A2B3, short5Max.address, short5Max.command),
         "02 09 B3 A2 19 00 09 05 71"},
        {"entry 20, key 4, an ID with its highest bit set", ButtonEntryMessage(19, 3, 0xFF9A1234, 0xFF, 0x00),
         "02 4F 34 12 9A FF FF 00 5B"},
        {"timer 1: Not used, Timer 1, Button 1, 2 min, All Off",
         TimerEntryMessage(0, 0, 1, 17, 3, allOff.address, allOff.command), "0A 00 FF 00 10 04 FF 00 0A"},
        {"timer sources at their ends, last time item", TimerEntryMessage(7, 16, 36, 0, 253, 0, 0),
         "0A 07 0F 23 FF FE 00 00 6E"},
        {"timer first time item", TimerEntryMessage(1, 0, 0, 0, 0, 0, 0), "0A 01 FF FF FF 01 00 00 4D"},
        {"startup 1 at 60 s", StartupTimerMessage(0, 6, allOff.address, allOff.command),
         "0C 00 3C 00 00 00 FF 00 4D"},
        {"startup 2 disabled", StartupTimerMessage(1, 0, allOff.address, allOff.command),
         "0C 01 FF FF FF FF FF 00 B0"},
        {"startup at 10 s", StartupTimerMessage(2, 1, 0, 0), "0C 02 0A 00 00 00 00 00 70"},
        {"startup at the last item, 86390 s", StartupTimerMessage(3, 8639, 0, 0),
         "0C 03 76 51 01 00 00 00 19"},
        {"sensor slot 1, 5 min, Grp 2 Max / DAPC 0", SensorConfigMessage(1, 8, 0x83, 0x05, 0x82, 0x00),
         "0B 00 01 0A 83 05 82 00 0E"},
        {"clear entry 1 key 1", ButtonEntryClearing(0, 0), "02 00 FF FF FF FF FF FF 6E"},
        {"clear entry 1 key 2", ButtonEntryClearing(0, 1), "02 01 FF FF FF FF FF FF B1"},
        {"clear entry 20 key 4", ButtonEntryClearing(19, 3), "02 4F FF FF FF FF FF FF D2"},
        {"clear timer 1", TimerEntryClearing(0), "0A 00 FF FF FF FF FF FF F6"},
        {"clear startup timer 1", StartupTimerClearing(0), "0C 00 FF FF FF FF FF FF 9C"},
        {"clear sensor slot 0", SensorClearing(0), "0B 00 00 FF FF FF FF FF 4A"},
    };
    // Each mismatch is reported with its label and the loop goes on, so one run shows every
    // failing case.
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.payload), c.bytes) << c.what;
}

// A field's text is read as a two-digit hex byte; an empty field and non-hex text both yield 0.
TEST(ControllerEntries, FrameBytesAreReadBackFromTheirFields)
{
    EXPECT_EQ(FrameByteOfField("FF"), 0xFF);
    EXPECT_EQ(FrameByteOfField("09"), 0x09);
    EXPECT_EQ(FrameByteOfField(""), 0x00);
    EXPECT_EQ(FrameByteOfField("zz"), 0x00);
}

TEST(ControllerEntries, PresetItemLists)
{
    // The 37 items are Not used, then Timer 1 to 16 at indices 1 to 16, then Button 1 to 20 at 17
    // to 36. That is the order the s - 1 source mapping of the timer messages relies on.
    const auto sources = SourceItems(ControllerButtonEntries);
    ASSERT_EQ(sources.size(), 37u);
    EXPECT_EQ(sources[0], "Not used");
    EXPECT_EQ(sources[16], "Timer 16");
    EXPECT_EQ(sources[17], "Button 1");
    EXPECT_EQ(sources[36], "Button 20");

    // Startup items step by 10 s from index 1, index 0 being disabled, so 8640 items end at 8639 *
    // 10 = 86390s.
    const auto times = StartupTimeItemTexts();
    ASSERT_EQ(times.size(), 8640u);
    EXPECT_EQ(times[0], "disabled");
    EXPECT_EQ(times[1], "10s");
    EXPECT_EQ(times[8639], "86390s");

    // EntryNumberItems(n) numbers the entries from 1 to n as text.
    EXPECT_EQ(EntryNumberItems(4), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(Transfer, GroupsAndProgress)
{
    // Only 1 to 16 map onto groups 0 to 15; 0, 17 and negatives all give -1.
    EXPECT_EQ(TargetGroup(1), 0);
    EXPECT_EQ(TargetGroup(16), 15);
    EXPECT_EQ(TargetGroup(0), -1);
    EXPECT_EQ(TargetGroup(17), -1);
    EXPECT_EQ(TargetGroup(-1), -1);

    // Before the preset only the devices count; after it D = 92.
    EXPECT_EQ(TransferProgress(63, 0, 0), 98);
    // With 20 devices and 8 entries, step 63 gives 68 and step 64 gives 69. After 19 more steps it
    // reaches 90, and the last step 64 + 20 + 7 gives 98, the same value as step 63 with neither
    // devices nor entries.
    EXPECT_EQ(TransferProgress(63, 20, 8), 68);
    EXPECT_EQ(TransferProgress(64, 20, 8), 69);
    EXPECT_EQ(TransferProgress(64 + 19, 20, 8), 90);
    EXPECT_EQ(TransferProgress(64 + 20 + 7, 20, 8), 98);
}

// By the cases, the first question comes at the third unanswered command in a row, or at the 20th
// unanswered since the start if that comes first. After a question, only the count of unanswered
// commands since it matters, and every 20th asks again. In "uua" repeated, the 20th unanswered is
// the second 'u' of the tenth triple, position 29.
TEST(Transfer, WhenASilentControllerIsAskedAbout)
{
    // 'a' an answered command, 'u' an unanswered one; the positions (from 1)
    // of the unanswered commands after which the user is asked.
    struct Case {
        const char* what;
        std::string events;
        std::vector<int> asks;
    };
    const std::string u20(20, 'u');
    const Case cases[] = {
        {"two in a row are no silence", "uuauua", {}},
        {"the third in a row", "auuuu", {4}},
        {"a stretch that goes on", "uuu" + u20 + u20 + "u", {3, 23, 43}},
        {"one short of the next question", "uuu" + std::string(19, 'u'), {3}},
        // After a question, answers between the silent ones do not bring it back sooner.
        {"an answer after the question", "uuu" + std::string(10, 'u') + "auuu" + std::string(10, 'u'), {3, 24}},
        {"a controller answering one command in four", [] {
             std::string events;
             for (int i = 0; i < 30; ++i) events += "uuua";
             return events;
         }(),
         {3, 30, 57, 83, 110}},
        // Never three in a row: the 20th unanswered since the start brings it,
        // then every 20th since the last question.
        {"a controller answering one command in three", [] {
             std::string events;
             for (int i = 0; i < 40; ++i) events += "uua";
             return events;
         }(),
         {29, 59, 89, 119}},
        {"answers between the first silent ones", "uuauua" + std::string(16, 'u'), {9}},
    };
    for (const Case& c : cases) {
        // A fresh watch per case, so no count carries over between cases.
        SilenceWatch watch;
        std::vector<int> asks;
        for (size_t i = 0; i < c.events.size(); ++i) {
            if (c.events[i] == 'a')
                watch.Answered();
            else if (watch.Unanswered())
                asks.push_back(int(i) + 1);
        }
        EXPECT_EQ(asks, c.asks) << c.what;
    }
}

TEST(Transfer, TheClosingTextNamesWhatFellShort)
{
    const std::string head = "Configuration not completely written: ";
    // The three counts are commands without answer, refused commands and unwritten entries. Zero
    // counts are left out, the rest join with ", " in that order, and all zeros give an empty
    // text.
    EXPECT_EQ(IncompleteTransferText({}), "");
    EXPECT_EQ(IncompleteTransferText({0, 2, 0}), head + "2 command(s) refused");
    EXPECT_EQ(IncompleteTransferText({3, 0, 0}), head + "3 command(s) without answer");
    EXPECT_EQ(IncompleteTransferText({0, 0, 1}), head + "1 entries not written");
    EXPECT_EQ(IncompleteTransferText({5, 1, 0}), head + "5 command(s) without answer, 1 command(s) refused");
    EXPECT_EQ(IncompleteTransferText({1, 2, 3}),
              head + "1 command(s) without answer, 2 command(s) refused, 3 entries not written");
}
