// The text conversions on arbitrary text. The lenient and the strict reading
// agree; leading blanks are skipped and a trailing one spoils the number;
// plain decimal and hexadecimal texts read as the C library reads them; every
// 32-bit value survives its decimal and hexadecimal texts; trimming and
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

using namespace platform;

namespace {

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// A text of only an optional sign and decimal digits, read by the C library;
// INT64_MAX stands for any number too long for it.
std::optional<int64_t> PlainDecimal(const std::string& text)
{
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() == sign || text.find_first_not_of("0123456789", sign) != std::string::npos)
        return std::nullopt;
    const std::size_t significant = std::min(text.find_first_not_of('0', sign), text.size());
    if (text.size() - significant > 12) return INT64_MAX;
    int64_t value = 0;
    std::from_chars(text.data() + significant, text.data() + text.size(), value);
    return text[0] == '-' ? -value : value;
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

    // Blanks: skipped in front, never accepted behind.
    FUZZ_CHECK(TryStrToInt("  " + text) == read);
    FUZZ_CHECK(!TryStrToInt(text + " "));

    // Plain decimal texts within the 32-bit range, and nothing beyond it.
    if (const auto decimal = PlainDecimal(text)) {
        if (*decimal >= INT32_MIN && *decimal <= INT32_MAX)
            FUZZ_CHECK(read == static_cast<int32_t>(*decimal));
        else
            FUZZ_CHECK(!read);
    }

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
