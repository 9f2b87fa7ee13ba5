/*
 * Unit checks of the platform text helpers: integer parsing with a default or an EConvertError,
 * hex and decimal formatting, trimming, case-insensitive comparison, and turning file names into
 * Latin-1 text. Each table test runs every row and streams the input into the failure message, so
 * a failing row can be found.
 */
#include "platform/core/TextConv.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextConv, StrToIntDefFollowsTheClassLibraryRules)
{
    // Valid texts allow leading blanks, one sign, and a $, x, X or 0x prefix for hex. Hex is read
    // as a 32-bit pattern, so 0xFFFFFFFF gives -1, while a ninth hex digit or a decimal outside
    // the int32 range gives the default. Trailing blanks are refused.
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"0", 0},
        {"  42", 42},
        {"+7", 7},
        {"-13", -13},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$1F", 0x1F},
        {"x1f", 0x1F},
        {"X10", 0x10},
        {"0x0184A23F", 0x0184A23F},
        {"0XFF", 255},
        {"0xFFFFFFFF", -1},          // the full 32-bit pattern
        {"0x80000001", INT32_MIN + 1},
        {"-$10", -16},
        // Everything else gives the default.
        {"", -99},
        {"   ", -99},
        {"12 ", -99},
        {"1a", -99},
        {"0x", -99},
        {"$", -99},
        {"0x123456789", -99},
        {"2147483648", -99},
        {"-2147483649", -99},
        {"--1", -99},
        {"N/A", -99},
    };
    // No valid row parses to -99, so a text wrongly accepted shows up as a mismatch.
    for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.expected) << '"' << c.text << '"';
}

TEST(TextConv, StrToIntRaisesWithTheSystemsMessage)
{
    EXPECT_EQ(StrToInt("0x10"), 16);
    try {
        StrToInt("");
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'' ist kein g\xFCltiger Integerwert");
    }
    EXPECT_THROW(StrToInt("\"Off\""), EConvertError);
}

TEST(TextConv, HexDecimalTrimAndNames)
{
    EXPECT_EQ(IntToHex(0x0184A23F, 8), "0184A23F");
    // A negative value is written as its 32-bit pattern. The width is only a minimum, as 0x1234
    // with width 2 keeps all four digits.
    EXPECT_EQ(IntToHex(-1, 8), "FFFFFFFF");
    EXPECT_EQ(IntToHex(0x5, 2), "05");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(Trim("\t  key = v \r"), "key = v");
    // Control characters are trimmed like blanks, so a text of nothing else becomes empty.
    EXPECT_EQ(Trim(" \x01 "), "");
    EXPECT_TRUE(SameText("Device5", "DEVICE5"));
    EXPECT_FALSE(SameText("Device5", "Device50"));
}

TEST(TextConv, FileNamesBecomeLatin1Texts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/jan/a.ini", "/home/jan/a.ini"},
        {"/home/j\xC3\xB6rg/\xC3\x84nderung.ini", "/home/j\xF6rg/\xC4nderung.ini"},
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", "? and ?"}, // beyond Latin-1
        {"j\xF6rg", "j\xF6rg"},                           // already Latin-1: no UTF-8
        {"cut \xC3", "cut \xC3"},
        {"\xC0\x80", "\xC0\x80"}, // an overlong form is no character
    };
    // Byte sequences that are not valid UTF-8, such as a cut sequence or an overlong form, pass
    // through byte for byte.
    for (const auto& [path, text] : cases)
        EXPECT_EQ(platform::FileNameText(path), text) << path;
}
