#pragma once
// Holds the user's input while a handler waits for the bus, and hands it on,
// in the order made, once the handler has returned: as in a program that
// does not pump messages, a click or key then acts on the window as it is
// then, and never starts a handler inside the waiting one.
//
// The window system's own way (pumping without user input) also holds the
// close box, which the X11 platform counts as input; here everything but the
// clicks, keys, wheel and touches goes on during the wait, the close box too.

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class InputHold {
  public:
    // holding: whether input arriving now is to be held.
    explicit InputHold(std::function<bool()> holding);
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // Puts the held input back in front of the window system's queue and
    // wakes the event loop, which would otherwise wait for the next event.
    void Release();

  private:
    class Handler;
    std::unique_ptr<Handler> handler_;
};

} // namespace platform
