#pragma once
// Integer/text conversions with the class library's rules: the window and
// the model turn texts into numbers with these and nothing else.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Raised by the strict conversion; carries the system's message text.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Leading blanks, optional sign, then decimal digits within the signed 32-bit
// range, or "$", "x", "X", "0x", "0X" with one to eight hex digits (the full
// 32-bit pattern). Anything else: nothing.
std::optional<int32_t> TryStrToInt(std::string_view text);

int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// Raises EConvertError "'<text>' ist kein gültiger Integerwert" (Latin-1 text).
int32_t StrToInt(std::string_view text);

// Upper-case hex of the value's 32-bit pattern, at least `digits` digits.
std::string IntToHex(int64_t value, int digits);

std::string IntToStr(int64_t value);

// Leading and trailing blanks and control characters removed.
std::string Trim(std::string_view text);
// The same, as a part of text.
std::string_view TrimmedView(std::string_view text);

// ASCII case-insensitive equality, as names and keys are compared.
bool SameText(std::string_view a, std::string_view b);

} // namespace platform
