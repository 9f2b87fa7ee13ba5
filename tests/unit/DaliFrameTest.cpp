// Forward frames built from the catalogue, the radio payload that carries
// them, the radio packet around it, and the judging of the controller's answer.
#include "dali/DaliFrame.h"
#include "dali/ResetSequence.h"

#include "link/Crc8.h"
#include "link/Esp3.h"
#include "platform/core/Resources.h"

#include "ProgramCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dali::DaliFrameBuild;
using dali::DaliFrameError;
using dali::DaliSendFrame;
using Bytes = std::vector<uint8_t>;

// Every Build call passes ProgramCatalogue() into BuildDaliFrame, so each case looks its command
// up by name in that catalogue.
class DaliFrame : public ::testing::Test {
  protected:
    static DaliFrameBuild Build(const char* cmd, int32_t data, char mode, int32_t addr)
    {
        return dali::BuildDaliFrame(ProgramCatalogue(), cmd, data, mode, addr);
    }
};

// Inputs, then the expected frame bytes (most significant first), bit count, repeat and answer
// times, and the address mode, address and data the frame records, with -1 where it records none.
struct FrameCase {
    const char* cmd;
    int32_t data;
    char mode;
    int32_t addr;
    Bytes frame;
    uint8_t bits, repeat, answer;
    const char* addrMode;
    int32_t recAddr, recData;
};

// A short address a goes out as 2a + 1 with a command and 2a with a level (Off s5 gives 0x0B, DAPC
// s0 gives 0x00). A group g goes out as 0x81 + 2g or 0x80 + 2g (Off g15 gives 0x9F, DAPC g3 gives
// 0x86), and broadcast as 0xFF or 0xFE. Data is added to the command byte: GoToScene 4 gives 0x10
// + 4 = 0x14, StDTRScene 15 gives 0x4F. Queries get answer time 40 at 16 bits and 56 at 24.
TEST_F(DaliFrame, BuildsTheForwardFrames)
{
    const FrameCase cases[] = {
        {"Off", -1, 's', 5, {0x0B, 0x00}, 16, 0, 0, "s", 5, -1},
        {"RecallMaxLevel", -1, 'b', 0, {0xFF, 0x05}, 16, 0, 0, "b", -1, -1},
        {"DAPC", 150, 'g', 3, {0x86, 0x96}, 16, 0, 0, "g", 3, 150},
        {"GoToScene", 4, 'b', 0, {0xFF, 0x14}, 16, 0, 0, "b", -1, 4},
        {"QSceneLevel", 3, 's', 7, {0x0F, 0xB3}, 16, 0, 40, "s", 7, 3},
        {"SetDTR", 200, 's', 9, {0xA3, 0xC8}, 16, 0, 0, "-", -1, 200},
        {"SetDTR", 200, 'b', 0, {0xA3, 0xC8}, 16, 0, 0, "-", -1, 200},
        {"SetDTR", 200, 'x', 0, {0xA3, 0xC8}, 16, 0, 0, "-", -1, 200},
        {"Reset", -1, 'b', 0, {0xFF, 0x20}, 16, 38, 0, "b", -1, -1},
        {"CReset", -1, 'b', 0, {0xFF, 0xFF, 0x20}, 24, 54, 0, "b", -1, -1},
        {"COff", -1, 's', 2, {0xFF, 0x05, 0x00}, 24, 0, 0, "s", 2, -1},
        {"VerifyShortAddr", -1, 's', 10, {0xB9, 0x15}, 16, 0, 40, "s", 10, -1},
        {"CQBallast", -1, 'b', 0, {0xFF, 0xFF, 0x91}, 24, 0, 56, "b", -1, -1},
        // Address bounds.
        {"Off", -1, 's', 0, {0x01, 0x00}, 16, 0, 0, "s", 0, -1},
        {"Off", -1, 's', 63, {0x7F, 0x00}, 16, 0, 0, "s", 63, -1},
        {"Off", -1, 'g', 15, {0x9F, 0x00}, 16, 0, 0, "g", 15, -1},
        {"DAPC", 0, 's', 0, {0x00, 0x00}, 16, 0, 0, "s", 0, 0},
        {"DAPC", 255, 'b', 0, {0xFE, 0xFF}, 16, 0, 0, "b", -1, 255},
        // With an address a missing data value adds nothing: scene 0.
        {"GoToScene", -1, 's', 5, {0x0B, 0x10}, 16, 0, 0, "s", 5, -1},
        {"StDTRScene", 15, 'g', 0, {0x81, 0x4F}, 16, 38, 0, "g", 0, 15},
        // Commands without an address ignore mode and address.
        {"Terminate", -1, 'b', 0, {0xA1, 0x00}, 16, 0, 0, "-", -1, -1},
        {"Terminate", -1, 's', 77, {0xA1, 0x00}, 16, 0, 0, "-", -1, -1},
        {"Terminate", -1, 'x', -1, {0xA1, 0x00}, 16, 0, 0, "-", -1, -1},
        // Commands without a data limit ignore the data, also out-of-range data.
        {"Terminate", 5, 'b', 0, {0xA1, 0x00}, 16, 0, 0, "-", -1, -1},
        {"Off", 300, 's', 5, {0x0B, 0x00}, 16, 0, 0, "s", 5, -1},
        {"Off", -9, 'b', 0, {0xFF, 0x00}, 16, 0, 0, "b", -1, -1},
    };
    for (const FrameCase& c : cases) {
        const DaliFrameBuild b = Build(c.cmd, c.data, c.mode, c.addr);
        const std::string label = std::string(c.cmd) + " " + c.mode + " " + std::to_string(c.addr);
        // The streamed b.error->text is evaluated only when the assertion fails, which is when
        // error is set.
        ASSERT_FALSE(b.error) << label << ": " << b.error->text;
        EXPECT_EQ(b.frame.FrameBytes, c.frame) << label;
        EXPECT_EQ(b.frame.Bits, c.bits) << label;
        EXPECT_EQ(b.frame.RepeatTime, c.repeat) << label;
        EXPECT_EQ(b.frame.AnswerTime, c.answer) << label;
        EXPECT_EQ(b.frame.AddrMode, c.addrMode) << label;
        EXPECT_EQ(b.frame.Addr, c.recAddr) << label;
        EXPECT_EQ(b.frame.Data, c.recData) << label;
        EXPECT_EQ(b.frame.Cmd, c.cmd) << label;
        // Answer fields stay 0 until an answer is taken.
        EXPECT_EQ(b.frame.AnswerStatus, 0) << label;
        EXPECT_EQ(b.frame.AnswerValue, 0) << label;
    }
}

// -1 is the unset value: a negative address gives AddressNotSpecified and data -1 gives
// DataNotSpecified. Other negative data such as -2 or -7 counts as out of range.
TEST_F(DaliFrame, RefusesIncompleteOrOutOfRangeInputWithTheBoxText)
{
    struct Case {
        const char* cmd;
        int32_t data;
        char mode;
        int32_t addr;
        DaliFrameError::Code code;
        const char* text;
    };
    const Case cases[] = {
        {"Off", -1, 's', -1, DaliFrameError::AddressNotSpecified,
         "ERROR: short or group address not specified!"},
        {"Off", -1, 'g', -5, DaliFrameError::AddressNotSpecified,
         "ERROR: short or group address not specified!"},
        {"Off", -1, 'x', 3, DaliFrameError::AddressModeNotSelected, "ERROR: address mode not selected"},
        {"Off", -1, '\0', 3, DaliFrameError::AddressModeNotSelected, "ERROR: address mode not selected"},
        {"GoToScene", -1, 'b', 0, DaliFrameError::DataNotSpecified, "ERROR: data not specified"},
        {"SetDTR", -1, 's', 4, DaliFrameError::DataNotSpecified, "ERROR: data not specified"},
        {"CSetDTR", -1, 'b', 0, DaliFrameError::DataNotSpecified, "ERROR: data not specified"},
        // Addresses beyond the bus: short 64 would reach group 0, group 16 the broadcast range.
        {"Off", -1, 's', 64, DaliFrameError::AddressOutOfRange, "ERROR: short or group address out of range"},
        {"DAPC", 10, 's', 200, DaliFrameError::AddressOutOfRange,
         "ERROR: short or group address out of range"},
        {"Off", -1, 'g', 16, DaliFrameError::AddressOutOfRange, "ERROR: short or group address out of range"},
        {"COff", -1, 'g', 16, DaliFrameError::AddressOutOfRange,
         "ERROR: short or group address out of range"},
        // Data beyond the command's limit would change the command.
        {"SetDTR", 300, 'b', 0, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"SetDTR", 256, 'b', 0, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"DAPC", 256, 's', 1, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"DAPC", -2, 'b', 0, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"GoToScene", 16, 's', 1, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"AddTGroup", 16, 'g', 1, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"QSceneLevel", -7, 's', 1, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"CPrgShortAddr", 0x100, 'b', 0, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
        {"PrgShortAddr", 0x7FFFFFFF, 'b', 0, DaliFrameError::DataOutOfRange, "ERROR: data out of range"},
    };
    for (const Case& c : cases) {
        const DaliFrameBuild b = Build(c.cmd, c.data, c.mode, c.addr);
        const std::string label =
            std::string(c.cmd) + " " + std::to_string(c.data) + " " + std::to_string(c.addr);
        ASSERT_TRUE(b.error) << label;
        EXPECT_EQ(b.error->code, c.code) << label;
        EXPECT_EQ(b.error->text, c.text) << label;
        EXPECT_TRUE(b.frame.FrameBytes.empty()) << label; // nothing to send
        EXPECT_EQ(b.frame.AnswerStatus, 0) << label;
        // The command name is recorded even on refusal.
        EXPECT_EQ(b.frame.Cmd, c.cmd) << label;
    }
    EXPECT_STREQ(dali::DaliErrorCaption, "Fehler");
}

// Without an error, an unknown name yields the default record: no bits, no bytes, empty name, mode
// "-". Its sending text is just the prefix.
TEST_F(DaliFrame, UnknownNameGivesTheEmptyRecordWhichIsStillSent)
{
    for (char mode : {'s', 'b', 'x'}) {
        const DaliFrameBuild b = Build("NoSuchCommand", 7, mode, 3);
        EXPECT_FALSE(b.error);
        EXPECT_EQ(b.frame.Bits, 0);
        EXPECT_TRUE(b.frame.FrameBytes.empty());
        EXPECT_EQ(b.frame.Cmd, "");
        EXPECT_EQ(b.frame.AddrMode, "-");
        EXPECT_EQ(b.frame.RepeatTime, 0);
        EXPECT_EQ(b.frame.AnswerTime, 0);
        EXPECT_EQ(dali::DaliSendingText(b.frame), "Sending ");
    }
}

// CutFrameValue(v, n) takes the low n bytes of v, most significant first. It pads with zero bytes
// beyond four, gives FF bytes for -1 and returns nothing for n = 0.
TEST(DaliFrameCut, CutsEightToThirtyTwoBitFramesMostSignificantFirst)
{
    EXPECT_EQ(dali::CutFrameValue(0x12345678, 1), (Bytes{0x78}));
    EXPECT_EQ(dali::CutFrameValue(0x12345678, 2), (Bytes{0x56, 0x78}));
    EXPECT_EQ(dali::CutFrameValue(0x12345678, 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(dali::CutFrameValue(-1, 3), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(dali::CutFrameValue(0x12345678, 5), (Bytes{0x00, 0x12, 0x34, 0x56, 0x78}));
    EXPECT_TRUE(dali::CutFrameValue(5, 0).empty());
}

// Byte 1 is 0x20 | Bits, so 16 bits give 0x30 and 24 give 0x38. Byte 2 is 0 for Off and nonzero
// for the commands with a repeat or answer time. The frame bytes follow from byte 3 in reverse
// order: QControlGear to short 3 is frame 07 91 and payload 91 07. Byte 8 is the CRC.
TEST_F(DaliFrame, CarriesTheFrameInTheDaliCommandPayload)
{
    struct Case {
        const char* cmd;
        int32_t data;
        char mode;
        int32_t addr;
        dali::RadioPayload payload;
    };
    const Case cases[] = {
        {"QControlGear", -1, 's', 3, {0x00, 0x30, 0xA8, 0x91, 0x07, 0x00, 0x00, 0x00, 0x4F}},
        {"Off", -1, 'b', 0, {0x00, 0x30, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xA3}},
        {"Reset", -1, 'b', 0, {0x00, 0x30, 0x66, 0x20, 0xFF, 0x00, 0x00, 0x00, 0x7C}},
        {"CReset", -1, 'b', 0, {0x00, 0x38, 0x76, 0x20, 0xFF, 0xFF, 0x00, 0x00, 0x23}},
    };
    for (const Case& c : cases) {
        const DaliFrameBuild b = Build(c.cmd, c.data, c.mode, c.addr);
        ASSERT_FALSE(b.error);
        EXPECT_EQ(dali::DaliCommandMessage(b.frame), c.payload) << c.cmd;
    }

    // The payload CRC is that of bytes 0 to 7 for every command the layer can build.
    for (const char* cmd : {"DAPC", "QSceneLevel", "CReadMemLoc", "Initialise", "CSetSearchAddr_H"}) {
        const DaliFrameBuild b = Build(cmd, 1, 's', 1);
        ASSERT_FALSE(b.error) << cmd;
        const dali::RadioPayload p = dali::DaliCommandMessage(b.frame);
        EXPECT_EQ(p[8], enocean::Crc8(std::span<const uint8_t>(p.data(), 8))) << cmd;
        // With n frame bytes from index 3, indices 3 + n to 7 must be zero; a 24-bit frame leaves
        // 6 and 7.
        const int n = b.frame.Bits / 8;
        for (int i = 3 + n; i < 8; ++i)
            EXPECT_EQ(p[static_cast<std::size_t>(i)], 0) << cmd << " byte " << i;
    }
}

TEST(DaliPayload, TakesOnlyTheFrameBytesItHasAndNoFlagsWithoutTiming)
{
    // A record with 0 bits gives byte 1 = 0x20 | 0 and nothing else but the CRC.
    DaliSendFrame empty; // the empty record of an unknown name
    EXPECT_EQ(dali::DaliCommandMessage(empty),
              (dali::RadioPayload{0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  enocean::Crc8(std::array<uint8_t, 8>{0x00, 0x20})}));

    // 12 bits ask for two bytes but the frame has one: the missing one goes out as 0.
    DaliSendFrame odd;
    // 0x20 | 12 = 0x2C; in reversed order the present byte, index 0, lands at position 4 and the
    // absent index 1 goes out as 0 at position 3.
    odd.Bits = 12;
    odd.FrameBytes = {0xAB};
    const dali::RadioPayload p = dali::DaliCommandMessage(odd);
    EXPECT_EQ(p[1], 0x2C);
    EXPECT_EQ(p[3], 0x00);
    EXPECT_EQ(p[4], 0xAB);
}

TEST_F(DaliFrame, WrapsThePayloadIntoTheRadioPacketForTheController)
{
    const DaliFrameBuild b = Build("Off", -1, 'b', 0);
    const dali::RadioPayload payload = dali::DaliCommandMessage(b.frame);
    // The packet starts with 0x55, a 15-byte data length (00 0F) and a 7-byte optional length. The
    // payload sits after the byte D1 and is followed by five zero bytes. The given 0x01020304
    // appears most significant first in the optional part, and the data CRC comes last.
    const Bytes packet = enocean::BuildRadioPacket(payload, 0x01020304);
    EXPECT_EQ(packet,
              (Bytes{0x55, 0x00, 0x0F, 0x07, 0x01, 0x2B, 0xD1, 0x00, 0x30, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,
                     0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 0xFF, 0x00, 0x97}));
    EXPECT_EQ(dali::DaliAttemptLine(1, packet), "sending (1) 0x 55 00 0F 07 01 2B D1 00 30 00 00 FF 00 00 00 "
                                                "A3 00 00 00 00 00 03 01 02 03 04 FF 00 97");
    // The attempt count is printed as a full unsigned 32-bit value.
    EXPECT_EQ(dali::DaliAttemptLine(4294967295u, Bytes{0x0A}), "sending (4294967295) 0x 0A");
    EXPECT_EQ(dali::DaliSendingText(b.frame), "Sending Off");
}

// An answer payload as the controller sends it: 0x20 | bits, the echo, status, value, CRC.
std::array<uint8_t, 9> Answer(uint8_t bits, Bytes echo, uint8_t status, uint8_t value)
{
    std::array<uint8_t, 9> a{};
    // The bit count sits in the low five bits of byte 1.
    a[1] = static_cast<uint8_t>(0x20 | bits);
    // The echo is copied from byte 3 in the order given, matching the reversed order of the sent
    // payload.
    for (std::size_t i = 0; i < echo.size(); ++i)
        a[3 + i] = echo[i];
    a[6] = status;
    a[7] = value;
    // The CRC covers bytes 0 to 7, as in a sent payload, so the judged answers carry a valid CRC.
    a[8] = enocean::Crc8(std::span<const uint8_t>(a.data(), 8));
    return a;
}

// An answer counts as answered only if its bit count and echoed bytes match the sent payload. It
// is taken only if the command expects an answer. Status and value are stored only when taken, and
// TakeDaliAnswer returns answered and sets Answered from it.
TEST_F(DaliFrame, JudgesTheControllersAnswer)
{
    struct Case {
        const char* label;
        const char* cmd;
        char mode;
        std::array<uint8_t, 9> answer;
        bool answered, taken;
        uint8_t status, value;
    };
    const Case cases[] = {
        {"query echoed", "QControlGear", 's', Answer(16, {0x91, 0x07}, 1, 0xFF), true, true, 1, 0xFF},
        {"query, nobody answered", "QControlGear", 's', Answer(16, {0x91, 0x07}, 3, 0), true, true, 3, 0},
        // Another frame's answer, such as a late copy of the previous one: the wait goes on.
        {"query, echo differs", "QControlGear", 's', Answer(16, {0x91, 0x09}, 1, 0xFF), false, false, 0, 0},
        {"query, 24 bits to a 16-bit frame", "QControlGear", 's', Answer(24, {0x91, 0x07, 0xFF}, 1, 5), false,
         false, 0, 0},
        {"no answer expected", "Off", 'b', Answer(16, {0x00, 0xFF}, 2, 0x33), true, false, 0, 0},
        {"no answer expected, echo differs", "Off", 'b', Answer(16, {0x2F, 0x01}, 2, 0), false, false, 0, 0},
        {"24-bit query echoed", "CQBallast", 'b', Answer(24, {0x91, 0xFF, 0xFF}, 1, 0xFF), true, true, 1,
         0xFF},
        {"24-bit query, leading byte differs", "CQBallast", 'b', Answer(24, {0x91, 0xFF, 0x00}, 1, 0xFF), false,
         false, 0, 0},
        {"high bits of byte 1 are not the count", "QControlGear", 's',
         [] {
             auto a = Answer(16, {0x91, 0x07}, 1, 7);
             // 0xF0 & 0x1F = 0x10 = 16, so only the low five bits are compared with the frame's 16
             // bits.
             a[1] = 0xF0; // low five bits 16
             return a;
         }(),
         true, true, 1, 7},
    };
    for (const Case& c : cases) {
        // Data is -1 throughout; Off in broadcast mode ignores the address 3.
        DaliFrameBuild b = Build(c.cmd, -1, c.mode, 3);
        ASSERT_FALSE(b.error) << c.label;
        const dali::RadioPayload sent = dali::DaliCommandMessage(b.frame);
        const dali::DaliAnswerJudgement j = dali::JudgeDaliAnswer(c.answer, b.frame, sent);
        EXPECT_EQ(j.answered, c.answered) << c.label;
        EXPECT_EQ(j.taken, c.taken) << c.label;
        EXPECT_EQ(dali::TakeDaliAnswer(b.frame, j), c.answered) << c.label;
        EXPECT_EQ(b.frame.Answered, c.answered) << c.label;
        EXPECT_EQ(b.frame.AnswerStatus, c.status) << c.label;
        EXPECT_EQ(b.frame.AnswerValue, c.value) << c.label;
    }
}

TEST_F(DaliFrame, ResetSequencesSendTheirBroadcastsInOrder)
{
    struct Expect {
        const char* cmd;
        Bytes frame;
        uint8_t payloadByte2;
        uint8_t payloadByte3, payloadByte4;
        int pauseMs;
    };
    const Expect device[] = {
        {"Reset", {0xFF, 0x20}, 0x66, 0x20, 0xFF, 333},
        {"Terminate", {0xA1, 0x00}, 0x00, 0x00, 0xA1, 0},
        {"Initialise", {0xA5, 0x00}, 0x66, 0x00, 0xA5, 0},
        {"PrgShortAddr", {0xB7, 0xFF}, 0x00, 0xFF, 0xB7, 0},
        {"Terminate", {0xA1, 0x00}, 0x00, 0x00, 0xA1, 0},
    };
    const Expect sensor[] = {
        {"CReset", {0xFF, 0xFF, 0x20}, 0x76, 0x20, 0xFF, 333},
        {"CTerminate", {0xFF, 0xA1, 0x00}, 0x00, 0x00, 0xA1, 0},
        {"CInitialise", {0xFF, 0xA5, 0x00}, 0x76, 0x00, 0xA5, 0},
        {"CPrgShortAddr", {0xFF, 0xB7, 0xFF}, 0x00, 0xFF, 0xB7, 0},
        {"CTerminate", {0xFF, 0xA1, 0x00}, 0x00, 0x00, 0xA1, 0},
    };
    // An ASSERT inside the lambda returns only from the lambda, so a size mismatch in one sequence
    // still lets the other be checked.
    auto check = [](std::span<const dali::DaliResetStep> steps, std::span<const Expect> expected) {
        ASSERT_EQ(steps.size(), expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Expect& e = expected[i];
            EXPECT_STREQ(steps[i].cmd, e.cmd);
            EXPECT_EQ(steps[i].pauseAfter.count(), e.pauseMs) << e.cmd;
            const DaliFrameBuild b =
                Build(steps[i].cmd, steps[i].data, dali::DaliResetMode, dali::DaliResetAddr);
            ASSERT_FALSE(b.error) << e.cmd;
            EXPECT_EQ(b.frame.FrameBytes, e.frame) << e.cmd;
            const dali::RadioPayload p = dali::DaliCommandMessage(b.frame);
            EXPECT_EQ(p[2], e.payloadByte2) << e.cmd;
            EXPECT_EQ(p[3], e.payloadByte3) << e.cmd;
            EXPECT_EQ(p[4], e.payloadByte4) << e.cmd;
            // 24-bit frames carry a third frame byte, 0xFF, which lands at payload index 5.
            if (b.frame.Bits == 24) {
                EXPECT_EQ(p[5], 0xFF) << e.cmd;
            }
        }
    };
    check(dali::DaliDeviceResetSequence(), device);
    check(dali::DaliSensorResetSequence(), sensor);
    EXPECT_EQ(dali::DaliResetFlag, 0);
}

} // namespace
