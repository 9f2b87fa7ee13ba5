/*
 * A call made while a handler runs only stores its handler under its kind, replacing any earlier
 * one; the outermost call runs them all, lowest kind first.
 */
#include "platform/core/OneAtATime.h"

#include <algorithm>

namespace platform {

void OneAtATime::Run(size_t kind, std::function<void()> handler)
{
    if (kind >= waiting_.size()) waiting_.resize(kind + 1);
    waiting_[kind] = std::move(handler);
    if (running_) return;
    running_ = true;
    try {
        for (;;) {
            const auto next =
                std::find_if(waiting_.begin(), waiting_.end(), [](const auto& h) { return bool(h); });
            if (next == waiting_.end()) break;
            // Cleared first, so a handler that asks for its own kind again runs once more
            // afterwards.
            const std::function<void()> run = std::move(*next);
            *next = nullptr;
            run();
        }
    } catch (...) {
        // What waited behind a failed handler is dropped with it.
        std::fill(waiting_.begin(), waiting_.end(), nullptr);
        running_ = false;
        throw;
    }
    running_ = false;
}

} // namespace platform
