/*
 * Converts between text and 32-bit integers and trims or compares text by fixed byte rules; the
 * integer readers share TryStrToInt, which takes leading spaces, a sign, and decimal or hex
 * written with "$", "x" or "0x".
 */
#include "platform/core/TextConv.h"

#include <cctype>
#include <cstdio>

namespace platform {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int32_t> TryStrToInt(std::string_view text)
{
    // Only leading spaces are skipped, not tabs, and any trailing character fails the digit checks
    // below.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    std::size_t digitsAt = 0;
    bool hex = false;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        hex = true;
        digitsAt = 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hex = true;
        digitsAt = 2;
    }
    const std::string_view digits = rest.substr(digitsAt);
    // A bare sign or prefix such as "-" or "$" yields nothing.
    if (digits.empty()) return std::nullopt;

    if (hex) {
        // Eight hex digits fill all 32 bits, so "$FFFFFFFF" gives -1; a minus negates modulo 2^32,
        // so "-$1" also gives -1.
        if (digits.size() > 8) return std::nullopt;
        uint32_t value = 0;
        for (char c : digits) {
            const int v = HexValue(c);
            if (v < 0) return std::nullopt;
            value = (value << 4) | static_cast<uint32_t>(v);
        }
        if (negative) value = 0u - value;
        return static_cast<int32_t>(value);
    }

    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The cap of 2147483648 lets "-2147483648" through and keeps the sum from overflowing; the
        // range check below then rejects "+2147483648".
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue)
{
    return TryStrToInt(text).value_or(defaultValue);
}

int32_t StrToInt(std::string_view text)
{
    if (auto value = TryStrToInt(text)) return *value;
    // "gültiger" in the system's 8-bit code page.
    throw EConvertError("'" + std::string(text) + "' ist kein g\xFC" "ltiger Integerwert");
}

std::string IntToHex(int64_t value, int digits)
{
    char buffer[32];
    // Only the low 32 bits are printed, so IntToHex(-1, 4) gives "FFFFFFFF"; digits is a minimum
    // width padded with zeros.
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, static_cast<uint32_t>(value));
    return buffer;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string_view TrimmedView(std::string_view text)
{
    // Every byte up to space, control characters included, is blank at either end; bytes of 128
    // and above are not, being compared unsigned.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text)
{
    return std::string(TrimmedView(text));
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace platform
