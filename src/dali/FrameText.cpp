#include "dali/FrameText.h"

#include "platform/core/TextConv.h"

#include <array>
#include <cctype>
#include <utility>

namespace dali {

namespace {

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The number behind a word: the text from index from on, at most
// length - skip characters (skip = the word's length plus its blank), read
// with default 1.
int32_t NumberAfter(const std::string& text, std::size_t from, std::size_t skip)
{
    if (from >= text.size() || text.size() <= skip) return 1;
    return platform::StrToIntDef(std::string_view(text).substr(from, text.size() - skip), 1);
}

// (k - 1) × 2 in 8 bits, without signed overflow for any k.
uint8_t TwiceLessOne(int32_t k)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(k) - 1u) * 2u);
}

const std::array<std::pair<const char*, uint8_t>, 9> kFixedCommands{{
    {"off", 0x00},
    {"up", 0x01},
    {"down", 0x02},
    {"step up", 0x03},
    {"step down", 0x04},
    {"recall max level", 0x05},
    {"recall min level", 0x06},
    {"step down and off", 0x07},
    {"on and step up", 0x08},
}};

} // namespace

void DaliFrameFromText(uint8_t& addressByte, uint8_t& commandByte, std::string addressText,
                       std::string commandText)
{
    const std::string a = platform::Trim(LowerCase(std::move(addressText)));
    const std::string c = platform::Trim(LowerCase(std::move(commandText)));
    addressByte = 0;
    commandByte = 0;

    // Each rule tests on its own, so a later match overrides an earlier one.
    if (a == "all") addressByte = 0xFE;
    if (const std::size_t p = a.find("grp"); p != std::string::npos)
        addressByte = static_cast<uint8_t>(TwiceLessOne(NumberAfter(a, p + 4, 4)) | 0x80);
    if (const std::size_t p = a.find("short"); p != std::string::npos)
        addressByte = TwiceLessOne(NumberAfter(a, p + 6, 6));

    // Fixed commands and scenes are indirect: selector bit 1.
    for (const auto& [text, code] : kFixedCommands) {
        if (c == text) {
            commandByte = code;
            addressByte |= 1;
        }
    }
    if (const std::size_t p = c.find("goto scene"); p != std::string::npos) {
        const int32_t s = NumberAfter(c, p + 11, 11);
        commandByte = static_cast<uint8_t>(static_cast<uint8_t>(static_cast<uint32_t>(s) - 1u) | 0x10);
        addressByte |= 1;
    }
    if (const std::size_t p = c.find("dapc"); p != std::string::npos)
        commandByte = static_cast<uint8_t>(NumberAfter(c, p + 5, 5));
}

std::string FrameByteText(uint8_t value)
{
    return platform::IntToHex(value, 2);
}

DaliSendFrame TestFunctionFrame(std::string_view addressField, std::string_view commandField)
{
    DaliSendFrame frame;
    frame.Bits = 16;
    frame.Cmd = "test";
    frame.FrameBytes = {
        static_cast<uint8_t>(platform::StrToIntDef("0x" + std::string(addressField), 0)),
        static_cast<uint8_t>(platform::StrToIntDef("0x" + std::string(commandField), 0)),
    };
    return frame;
}

} // namespace dali
