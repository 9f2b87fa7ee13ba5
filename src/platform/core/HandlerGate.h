#pragma once
// The handlers the user starts, one after another. A handler that waits for
// the bus pumps messages, and a click or key handled there would start a
// second handler inside the first: the two would take each other's answers.
// So while a handler runs (or a command waits for its answer) a start waits
// in line, and the starts that waited run in the order the user made them
// once nothing holds the gate any more. Only a handler that lets the user in
// on purpose (a script between its lines) opens the gate while it runs.
//
// Handlers must not throw: the window's own show their errors themselves.

#include <deque>
#include <functional>

namespace platform {

class HandlerGate {
  public:
    HandlerGate() = default;
    HandlerGate(const HandlerGate&) = delete;
    HandlerGate& operator=(const HandlerGate&) = delete;

    // The user starts a handler: it runs now, holding the gate, or waits in line.
    void Start(std::function<void()> handler);

    // While one lives, starts wait; the last one gone runs those that waited.
    class [[nodiscard]] Hold {
      public:
        explicit Hold(HandlerGate& gate) : gate_(gate) { ++gate_.holds_; }
        ~Hold() { gate_.Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        HandlerGate& gate_;
    };

    // While one lives, the gate is open whatever held it: the starts that
    // waited run at once, and so do new ones. Afterwards it is held as before.
    class [[nodiscard]] Open {
      public:
        explicit Open(HandlerGate& gate);
        ~Open() { gate_.holds_ = saved_; }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

      private:
        HandlerGate& gate_;
        int saved_;
    };

    bool Held() const { return holds_ > 0; }
    std::size_t Waiting() const { return waiting_.size(); }

  private:
    void Release();
    void RunWaiting();

    std::deque<std::function<void()>> waiting_;
    int holds_ = 0;
};

} // namespace platform
