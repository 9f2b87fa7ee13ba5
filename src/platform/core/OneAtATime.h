#pragma once
// Handlers that wait for the bus pump messages, so the user can start one of
// them again inside the wait, and two would then share one answer buffer.
// The handlers that share one of these never run inside each other: a start
// asked for while one runs waits until that one has ended, and then runs
// once, however often it was asked for, reading the controls as they are by
// then. Waiting handlers run in the order of their kinds.

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

class OneAtATime {
  public:
    // Runs the handler of this kind (0, 1, ...) now, or after the one that runs.
    void Run(size_t kind, std::function<void()> handler);

    bool Running() const { return running_; }

  private:
    std::vector<std::function<void()>> waiting_;
    bool running_ = false;
};

} // namespace platform
