// Frame bytes from the window's address and command texts, and the frame of
// the test function.
#include "dali/FrameText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Both bytes start at 0xEE, which no case expects, so every expectation also shows that
// DaliFrameFromText wrote the byte rather than leaving it.
std::pair<uint8_t, uint8_t> Bytes(const std::string& address, const std::string& command)
{
    uint8_t a = 0xEE;
    uint8_t c = 0xEE;
    dali::DaliFrameFromText(a, c, address, command);
    return {a, c};
}

TEST(FrameText, EveryListItemPairGivesItsFrame)
{
    // The items of the address and command lists with the bytes they stand for.
    std::vector<std::pair<std::string, uint8_t>> addresses{{"All", 0xFE}};
    // Group k stands for 0x80 + 2*(k-1) and short address k for 2*(k-1), bit 0 clear; Grp 16 gives
    // 0x9E and Short 64 gives 0x7E.
    for (int k = 1; k <= 16; ++k)
        addresses.emplace_back("Grp " + std::to_string(k), 0x80 + 2 * (k - 1));
    for (int k = 1; k <= 64; ++k)
        addresses.emplace_back("Short " + std::to_string(k), 2 * (k - 1));

    struct Command {
        std::string text;
        uint8_t byte;
        bool indirect;
    };
    std::vector<Command> commands;
    const char* fixed[] = {"Off",
                           "Up",
                           "Down",
                           "Step Up",
                           "Step Down",
                           "Recall Max Level",
                           "Recall Min Level",
                           "Step Down and Off",
                           "On and Step Up"};
    // The fixed commands take the bytes 0 to 8 in list order, so Recall Max Level is 0x05; scenes
    // follow from 0x10, Goto Scene 16 being 0x1F.
    for (int i = 0; i < 9; ++i)
        commands.push_back({fixed[i], static_cast<uint8_t>(i), true});
    for (int k = 1; k <= 16; ++k)
        commands.push_back({"Goto Scene " + std::to_string(k), static_cast<uint8_t>(0x10 + k - 1), true});
    // DAPC n sends n itself as a direct level, and the empty command gives byte 0; neither sets
    // bit 0 of the address.
    for (int n = 0; n <= 255; ++n)
        commands.push_back({"DAPC " + std::to_string(n), static_cast<uint8_t>(n), false});
    commands.push_back({"", 0x00, false});
    // 1 + 16 + 64 addresses and 9 + 16 + 256 + 1 commands: a wrong loop bound shows here before
    // the 22,842 pairs are checked.
    ASSERT_EQ(addresses.size(), 81u);
    ASSERT_EQ(commands.size(), 282u);

    for (const auto& [addressText, addressByte] : addresses) {
        for (const Command& c : commands) {
            const auto [a, b] = Bytes(addressText, c.text);
            // An indirect command sets bit 0 of the address byte, so Grp 1 (0x80) with Recall Max
            // Level gives 0x81.
            EXPECT_EQ(a, c.indirect ? (addressByte | 1) : addressByte) << addressText << " / " << c.text;
            EXPECT_EQ(b, c.byte) << addressText << " / " << c.text;
        }
    }
}

TEST(FrameText, NamedPairs)
{
    struct Case {
        const char* address;
        const char* command;
        uint8_t a, c;
    };
    // Wrapping traced: Short 200 gives 2*199 = 398, which is 0x8E in 8 bits, DAPC 300 gives 300 -
    // 256 = 0x2C, and Grp $A reads hexadecimal 10, giving 0x80 + 18 = 0x92.
    const Case cases[] = {
        {"All", "Off", 0xFF, 0x00},
        {"Grp 1", "Recall Max Level", 0x81, 0x05},
        {"Grp 16", "Goto Scene 16", 0x9F, 0x1F},
        {"Short 64", "Up", 0x7F, 0x01},
        {"Short 1", "DAPC 0", 0x00, 0x00},
        {"All", "DAPC 254", 0xFE, 0xFE},
        {"All", "", 0xFE, 0x00},
        // Lower-cased and trimmed before comparing.
        {"  ALL ", "  OFF  ", 0xFF, 0x00},
        {"gRP 3", "recall MIN level", 0x85, 0x06},
        // No rule matches: the byte stays 0; an indirect command still sets bit 0.
        {"", "Off", 0x01, 0x00},
        {"", "", 0x00, 0x00},
        {"Everyone", "Step Down", 0x01, 0x04},
        {"Short 5", "Blink", 0x08, 0x00},
        {"Short 5", "off now", 0x08, 0x00},
        // An unreadable number counts as 1; numbers wrap to 8 bits.
        {"Grp x", "Goto Scene ?", 0x81, 0x10},
        {"Short", "DAPC", 0x00, 0x01},
        {"Short 0", "Goto Scene 0", 0xFF, 0xFF},
        {"Short 200", "DAPC 300", 0x8E, 0x2C},
        {"Grp 17", "Goto Scene 17", 0xA1, 0x10},
        {"Grp $A", "DAPC 0x80", 0x92, 0x80},
        // Later rules override earlier ones: "short" after "grp".
        {"Grp 2 Short 3", "DAPC 9", 0x04, 0x09},
        {"Grp12", "DAPC 1", 0x82, 0x01},
    };
    for (const Case& c : cases) {
        const auto [a, b] = Bytes(c.address, c.command);
        EXPECT_EQ(a, c.a) << '"' << c.address << "\" / \"" << c.command << '"';
        EXPECT_EQ(b, c.c) << '"' << c.address << "\" / \"" << c.command << '"';
    }
}

TEST(FrameText, ShowsBytesAsTwoUpperCaseHexDigits)
{
    EXPECT_EQ(dali::FrameByteText(0xFF), "FF");
    EXPECT_EQ(dali::FrameByteText(0x0A), "0A");
    EXPECT_EQ(dali::FrameByteText(0x00), "00");
}

TEST(FrameText, TestFunctionSendsTheShownBytesAsAPlainCommand)
{
    // The first text becomes the address byte and the second the command byte of a 16-bit frame
    // with no address mode, address or data.
    const dali::DaliSendFrame f = dali::TestFunctionFrame("FF", "05");
    EXPECT_EQ(f.Bits, 16);
    EXPECT_EQ(f.Cmd, "test");
    EXPECT_EQ(f.AddrMode, "-");
    EXPECT_EQ(f.Addr, -1);
    EXPECT_EQ(f.Data, -1);
    EXPECT_EQ(f.FrameBytes, (std::vector<uint8_t>{0xFF, 0x05}));
    // In the radio message the command byte comes before the address byte, at indexes 3 and 4.
    const dali::RadioPayload p = dali::DaliCommandMessage(f);
    EXPECT_EQ(p[1], 0x30);
    EXPECT_EQ(p[2], 0x00); // no answer expected, not repeated
    EXPECT_EQ(p[3], 0x05);
    EXPECT_EQ(p[4], 0xFF);

    struct Case {
        const char* edit4;
        const char* edit2;
        uint8_t a, c;
    };
    // Each text is read as hexadecimal, lower case too, and only its low 8 bits are kept, so 1FF
    // gives 0xFF and 123 gives 0x23; an empty or unreadable text gives 0.
    const Case cases[] = {
        {"00", "00", 0x00, 0x00},
        {"7f", "1F", 0x7F, 0x1F},
        {"", "zz", 0x00, 0x00},
        {"1FF", "123", 0xFF, 0x23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dali::TestFunctionFrame(c.edit4, c.edit2).FrameBytes, (std::vector<uint8_t>{c.a, c.c}))
            << c.edit4 << " " << c.edit2;
}

} // namespace
