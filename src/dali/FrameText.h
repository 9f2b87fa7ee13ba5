#pragma once
// The two frame bytes (address byte, command byte) of an address text and a
// command text as the window's lists show them ("All", "Grp 1" .. "Short 64";
// "Off" .. "DAPC 255"). Push-button, timer, startup-timer and sensor entries
// store these bytes.

#include "dali/DaliFrame.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dali {

// Texts that match no rule leave their byte at 0; a number that cannot be
// read counts as 1. Nothing is refused.
void DaliFrameFromText(uint8_t& addressByte, uint8_t& commandByte, std::string addressText,
                       std::string commandText);

// A frame byte as the read-only fields show it: two upper-case hex digits.
std::string FrameByteText(uint8_t value);

// The frame of "Test function": the two shown bytes (field texts read as
// hexadecimal, 0 when unreadable) as a 16-bit command "test" that expects no
// answer and is not repeated.
DaliSendFrame TestFunctionFrame(std::string_view addressField, std::string_view commandField);

} // namespace dali
