/*
 * Keeps, per sender, a time-ordered list of recent telegram contents and decides whether a new one
 * is a repeater's copy. Each call drops entries older than Window, then looks for equal content.
 */
#include "link/RepeaterCopies.h"

#include <algorithm>

namespace enocean {

bool RepeaterCopies::IsCopy(uint32_t sender, std::span<const uint8_t> content, uint8_t repeaterCount,
                            Clock::time_point now)
{
    const std::size_t size = std::min(content.size(), MaxContent);
    std::deque<Heard>& recent = heard_[sender];
    while (!recent.empty() && now - recent.front().at > Window)
        recent.pop_front();

    const auto same = std::find_if(recent.begin(), recent.end(), [&](const Heard& h) {
        return h.size == size && std::equal(content.begin(), content.begin() + static_cast<long>(size),
                                            h.content.begin());
    });
    if (same != recent.end()) {
        // Only a higher count is a copy; otherwise the entry moves to the back with the new time,
        // keeping the list time-ordered for the pruning.
        if (repeaterCount > same->repeaterCount) return true;
        recent.erase(same);
    }
    Heard heard;
    std::copy_n(content.begin(), size, heard.content.begin());
    heard.size = size;
    heard.repeaterCount = repeaterCount;
    heard.at = now;
    recent.push_back(heard);
    return false;
}

} // namespace enocean
