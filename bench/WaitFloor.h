#pragma once
// The least time a DALI command can take by the waits the send-and-wait is
// made of, at the simulated installation's timing; the program's own work and
// the pseudo-terminal's latency count as nothing. Benchmarks hold their wall
// time against it.
//
// Each attempt flushes the input (a 10 ms first-byte wait that ends empty),
// writes the command, and polls. The stick acknowledges every radio packet at
// once, on its own, so the first poll reads that acknowledgement and then
// pauses; the controller's answer, if any, can be read answerDelay after the
// write. A poll that finds nothing waits for the first byte at most
// firstByteWait, then pauses. Ten polls an attempt, five attempts.

#include "workbench/UnitMain.h"

#include <optional>

// The first-byte wait of the port's input flush.
inline constexpr double FlushWaitMs = 10;
inline constexpr int Attempts = 5;
inline constexpr int PollsPerAttempt = 10;

// answerDelayMs: when the controller's answer can be read after the write;
// none for a controller that does not answer.
inline double CommandFloorMs(const TFormMain::ReceivePolling& polling, std::optional<double> answerDelayMs)
{
    const double wait = polling.firstByteWaitMs;
    const double pause = static_cast<double>(polling.pauseAfterEmpty.count());
    double t = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        t += FlushWaitMs;
        const double sent = t;
        t += pause; // the first poll reads the acknowledgement alone
        for (int poll = 1; poll < PollsPerAttempt; ++poll) {
            if (answerDelayMs) {
                const double due = sent + *answerDelayMs;
                if (due <= t) return t;
                if (due <= t + wait) return due;
            }
            t += wait + pause;
        }
    }
    return t;
}

// One attempt that brings no answer, as a repeated command spends it.
inline double FailedAttemptFloorMs(const TFormMain::ReceivePolling& polling)
{
    return CommandFloorMs(polling, std::nullopt) / Attempts;
}
