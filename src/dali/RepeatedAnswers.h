#pragma once
// Answers heard twice. A repeater in range, or a stick that passes a telegram
// on twice, delivers a controller's answer again some milliseconds later,
// often during the next command's wait. A copy that echoes another frame is
// simply no answer to the command waiting, and shows that the link repeats.
// A copy of an answer to the same frame (the search asks the same question
// again and again) cannot be told from a fresh answer by its bytes: on a link
// that repeats, an answer equal to one taken shortly before may be such a
// copy, and the wait goes on a little for a fresh one.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace dali {

class RepeatedAnswers {
  public:
    using Clock = std::chrono::steady_clock;
    using Answer = std::array<uint8_t, 9>;

    // How long after an answer its copy may come.
    static constexpr std::chrono::milliseconds CopyWindow{150};
    // How long a link counts as repeating after its last copy was seen.
    static constexpr std::chrono::seconds RepeatingFor{60};

    // An answer taken for the command it echoes.
    void Taken(const Answer& answer, Clock::time_point at);
    // An answer dropped because it echoes another frame.
    void Dropped(const Answer& answer, Clock::time_point at);
    // Whether an answer that echoes the frame waited for may be a copy of an
    // earlier one: the link repeats and an equal answer was taken shortly before.
    bool MayBeCopy(const Answer& answer, Clock::time_point at) const;

  private:
    bool TakenLately(const Answer& answer, Clock::time_point at) const;
    void Forget(Clock::time_point at);

    struct Heard {
        Answer answer;
        Clock::time_point at;
    };
    std::deque<Heard> taken_; // the answers of the copy window, oldest first
    std::optional<Clock::time_point> copySeen_;
};

} // namespace dali
