/*
 * Keeps the two reset sequences as fixed tables and hands them out as spans over static storage,
 * so a caller may hold a span for as long as it likes without copying.
 */
#include "dali/ResetSequence.h"

#include <array>

namespace dali {

namespace {

using std::chrono::milliseconds;

// RESET needs time on the bus before the addressing mode is opened.
constexpr milliseconds kAfterReset{333};

// Only the first step pauses; PrgShortAddr's data 0xFF is the DALI value that deletes the short
// address.
constexpr std::array<DaliResetStep, 5> kDeviceSteps{{
    {"Reset", 0, kAfterReset},
    {"Terminate", 0, milliseconds{0}},
    {"Initialise", 0, milliseconds{0}},
    {"PrgShortAddr", 0xFF, milliseconds{0}},
    {"Terminate", 0, milliseconds{0}},
}};

// Mirrors the device steps one for one.
constexpr std::array<DaliResetStep, 5> kSensorSteps{{
    {"CReset", 0, kAfterReset},
    {"CTerminate", 0, milliseconds{0}},
    {"CInitialise", 0, milliseconds{0}},
    {"CPrgShortAddr", 0xFF, milliseconds{0}},
    {"CTerminate", 0, milliseconds{0}},
}};

} // namespace

std::span<const DaliResetStep> DaliDeviceResetSequence()
{
    return kDeviceSteps;
}

std::span<const DaliResetStep> DaliSensorResetSequence()
{
    return kSensorSteps;
}

} // namespace dali
