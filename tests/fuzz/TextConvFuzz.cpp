// The text conversions on arbitrary text. The lenient and the strict reading
// agree, and both read every text as the written rule reads it: spaces in
// front (no other blank), an optional sign, decimal digits within the 32-bit
// range or a prefix with one to eight hexadecimal digits, nothing behind.
// Every 32-bit value survives its decimal and hexadecimal texts; trimming and
// case-blind comparison keep their promises.

#include "FuzzCheck.h"
#include "platform/core/TextConv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace platform;

namespace {

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The conversion rule, read independently of the code under test: the only
// blank it skips is the space.
std::optional<int32_t> ByTheRule(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    bool minus = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        minus = text[0] == '-';
        text.remove_prefix(1);
    }
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!text.starts_with(prefix)) continue;
        const std::string digits(text.substr(prefix.size()));
        if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
            return std::nullopt;
        const auto pattern = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        return static_cast<int32_t>(minus ? 0u - pattern : pattern);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (text.size() > 10) return std::nullopt;
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (minus) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::size_t HexDigitCount(uint32_t value)
{
    std::size_t count = 1;
    while (value >>= 4)
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int32_t value = in.ConsumeIntegral<int32_t>();
    const int digits = in.ConsumeIntegralInRange(0, 12);
    const std::string text = in.ConsumeRemainingBytesAsString();

    // Lenient and strict reading agree.
    const std::optional<int32_t> read = TryStrToInt(text);
    FUZZ_CHECK(StrToIntDef(text, -1) == read.value_or(-1) && StrToIntDef(text, 7) == read.value_or(7));
    try {
        const int32_t strict = StrToInt(text);
        FUZZ_CHECK(read && strict == *read);
    } catch (const EConvertError& error) {
        // The message is a C string: a NUL in the text ends it there.
        const std::string message = "'" + text + "' ist kein g\xFCltiger Integerwert";
        FUZZ_CHECK(!read && error.what() == std::string(message.c_str()));
    }

    // The rule's reading.
    FUZZ_CHECK(read == ByTheRule(text));

    // Blanks: spaces are skipped in front and never accepted behind; no other
    // character counts as a blank: not a tab, a line break, any other control
    // character or the no-break space.
    FUZZ_CHECK(TryStrToInt("  " + text) == read);
    FUZZ_CHECK(!TryStrToInt(text + " "));
    std::string lookalikes = "\x7F\xA0";
    for (char c = 0; c < ' '; ++c)
        lookalikes += c;
    for (const char c : lookalikes)
        FUZZ_CHECK(!TryStrToInt(c + text));

    // Decimal and hexadecimal texts of a value, in every prefix; more than
    // eight hexadecimal digits are no number.
    FUZZ_CHECK(TryStrToInt(IntToStr(value)) == value);
    const std::string hex = IntToHex(value, digits);
    FUZZ_CHECK(hex.size() == std::max<std::size_t>(digits, HexDigitCount(static_cast<uint32_t>(value))));
    FUZZ_CHECK(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos);
    FUZZ_CHECK(std::strtoul(hex.c_str(), nullptr, 16) == static_cast<uint32_t>(value));
    for (const char* prefix : {"$", "x", "X", "0x", "0X"})
        FUZZ_CHECK(TryStrToInt(prefix + hex) == (hex.size() <= 8 ? std::optional(value) : std::nullopt));

    // Trimming takes blanks and control characters from both ends, nothing else.
    const auto kept = [](char c) { return !IsBlankOrControl(c); };
    const auto begin = std::find_if(text.begin(), text.end(), kept);
    const auto end = std::find_if(text.rbegin(), text.rend(), kept).base();
    FUZZ_CHECK(Trim(text) == (begin < end ? std::string(begin, end) : std::string()));

    // Case-blind comparison.
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FUZZ_CHECK(SameText(text, upper) && SameText(upper, text));
    FUZZ_CHECK(!SameText(text, text + "a"));
    return 0;
}
