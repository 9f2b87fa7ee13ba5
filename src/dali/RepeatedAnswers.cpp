/*
 * Records each taken answer with its time, and the last moment a dropped answer matched one of
 * them; a later equal answer counts as a possible copy only while both times are recent enough.
 */
#include "dali/RepeatedAnswers.h"

#include <algorithm>

namespace dali {

void RepeatedAnswers::Forget(Clock::time_point at)
{
    while (!taken_.empty() && at - taken_.front().at > CopyWindow)
        taken_.pop_front();
}

bool RepeatedAnswers::TakenLately(const Answer& answer, Clock::time_point at) const
{
    return std::any_of(taken_.begin(), taken_.end(), [&](const Heard& heard) {
        return heard.answer == answer && at - heard.at <= CopyWindow;
    });
}

void RepeatedAnswers::Taken(const Answer& answer, Clock::time_point at)
{
    Forget(at);
    taken_.push_back({answer, at});
}

void RepeatedAnswers::Dropped(const Answer& answer, Clock::time_point at)
{
    // Only a dropped answer equal to one taken within the last 150 ms marks the link as repeating.
    if (TakenLately(answer, at)) copySeen_ = at;
}

bool RepeatedAnswers::MayBeCopy(const Answer& answer, Clock::time_point at) const
{
    return copySeen_ && at - *copySeen_ <= RepeatingFor && TakenLately(answer, at);
}

} // namespace dali
