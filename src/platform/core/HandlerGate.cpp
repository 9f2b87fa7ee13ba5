#include "platform/core/HandlerGate.h"

#include <algorithm>
#include <utility>

namespace platform {

void HandlerGate::Start(std::function<void()> handler, const void* kind)
{
    const auto same = kind ? std::find_if(waiting_.begin(), waiting_.end(),
                                          [kind](const Queued& w) { return w.kind == kind; })
                           : waiting_.end();
    if (same != waiting_.end())
        same->handler = std::move(handler);
    else
        // Behind any that wait, so that the user's order holds.
        waiting_.push_back({kind, std::move(handler)});
    RunWaiting();
}

HandlerGate::Open::Open(HandlerGate& gate) : gate_(gate), saved_(gate.holds_)
{
    gate_.holds_ = 0;
    gate_.RunWaiting();
}

void HandlerGate::Release()
{
    if (--holds_ == 0) RunWaiting();
}

void HandlerGate::RunWaiting()
{
    while (holds_ == 0 && !waiting_.empty()) {
        const std::function<void()> handler = std::move(waiting_.front().handler);
        waiting_.pop_front();
        // Held while it runs; its end does not recurse into the next one,
        // this loop takes it.
        ++holds_;
        struct Down {
            int& holds;
            ~Down() { --holds; }
        } down{holds_};
        handler();
    }
}

} // namespace platform
