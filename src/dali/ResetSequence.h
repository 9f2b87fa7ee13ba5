#pragma once
// The broadcast sequences that return every device (or every sensor) on the
// bus to its reset state and delete its short address. The window plays the
// steps through its DALI sender.

#include <chrono>
#include <cstdint>
#include <span>

namespace dali {

struct DaliResetStep {
    const char* cmd;
    int32_t data;
    // A blocking pause after the step (the message loop is not pumped).
    std::chrono::milliseconds pauseAfter;
};

// Every step is sent with address mode 'b', address 0 and flag 0.
inline constexpr char DaliResetMode = 'b';
inline constexpr int32_t DaliResetAddr = 0;
inline constexpr uint8_t DaliResetFlag = 0;

// Reset, pause 333 ms, Terminate, Initialise 0, PrgShortAddr 0xFF, Terminate.
std::span<const DaliResetStep> DaliDeviceResetSequence();

// The same with the 24-bit control-device commands (CReset ... CTerminate).
std::span<const DaliResetStep> DaliSensorResetSequence();

} // namespace dali
