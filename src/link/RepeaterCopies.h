#pragma once
// An EnOcean repeater passes on every telegram it hears, some tens of ms
// later, with the repeater count in the telegram's status byte raised by one.
// Its copy of a telegram already heard is no new telegram: a copy of one
// answer taken during the next command's wait would pass for that command's
// answer when both commands are the same frame.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>

namespace enocean {

class RepeaterCopies {
  public:
    using Clock = std::chrono::steady_clock;

    // How long after a telegram its repeated copies are recognised. A
    // repeater passes a telegram on within some tens of ms (up to 150 ms seen,
    // one more hop for a second repeater); the telegrams wait up to a poll of
    // 100 ms in the port before they are stamped here. Much longer would
    // swallow a fresh telegram heard only through the repeater after the same
    // one heard directly, such as a push-button pressed twice.
    static constexpr std::chrono::milliseconds Window{500};

    // The longest content kept: the RORG and the nine payload bytes of a
    // controller telegram.
    static constexpr std::size_t MaxContent = 10;

    // True when the telegram (its RORG and user data) is a repeater's copy:
    // the same sender sent the same content, heard with a lower repeater
    // count, within the window. Anything else is remembered and false; a
    // telegram heard only through a repeater, with no original before it,
    // counts as new.
    bool IsCopy(uint32_t sender, std::span<const uint8_t> content, uint8_t repeaterCount, Clock::time_point now);

  private:
    struct Heard {
        std::array<uint8_t, MaxContent> content{};
        std::size_t size = 0;
        uint8_t repeaterCount = 0;
        Clock::time_point at;
    };
    // Per sender, the distinct telegrams of the last window, oldest first:
    // answers to other frames come between two copies of the same one.
    std::unordered_map<uint32_t, std::deque<Heard>> heard_;
};

} // namespace enocean
