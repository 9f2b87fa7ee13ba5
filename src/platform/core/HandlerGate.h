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
    // A start of a kind (a tag: the control it came from) that waits already
    // takes the waiting one's place: a choice asked for again before it ran
    // runs once, and reads its control as it is by then.
    void Start(std::function<void()> handler, const void* kind = nullptr);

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

    struct Queued {
        const void* kind;
        std::function<void()> handler;
    };
    std::deque<Queued> waiting_;
    int holds_ = 0;
};

} // namespace platform
