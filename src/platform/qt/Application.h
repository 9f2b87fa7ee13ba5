#pragma once
// The application object: message pump, terminating state, program file name
// and the exception display. One instance, made by the start-up function (or
// by a test) after the QApplication.

#include "platform/qt/Dialogs.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace platform {

class InputHold;

class Application {
  public:
    explicit Application(Dialogs& dialogs);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& Instance();

    Dialogs& GetDialogs() { return *dialogs_; }
    void SetDialogs(Dialogs& dialogs) { dialogs_ = &dialogs; }

    // Keeps the program going while a handler waits for the bus: timers, the
    // port's reading, painting and the window's close box. The user's clicks
    // and keys are held and reach the window, in the order made, once the
    // running handler has returned, as in a program that does not pump; a
    // handler started here could take the waiting one's answers, or a
    // control could change under a handler that reads it later. During a
    // long run the user's input is taken too: its window has its commands
    // disabled, so only its stop and Close act.
    void ProcessMessages();

    // While one lives, a long run is on (see ProcessMessages) and the busy
    // cursor shows.
    class [[nodiscard]] LongRun {
      public:
        explicit LongRun(Application& app);
        ~LongRun();
        LongRun(const LongRun&) = delete;
        LongRun& operator=(const LongRun&) = delete;

      private:
        Application& app_;
    };

    // True once the main window has been closed, also while a handler that
    // pumps messages is still running.
    bool Terminated() const { return terminated_; }
    void Terminate() { terminated_ = true; }
    void ResetTerminated() { terminated_ = false; }

    // Full path of the program file; tests may place it elsewhere.
    const std::string& ExeName() const { return exeName_; }
    void SetExeName(std::string path) { exeName_ = std::move(path); }

    // The title heading plain messages: the program's name.
    std::string Title() const;

    void ShowMessage(const std::string& text);
    MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                         MsgButtons buttons = MsgButtons::Ok);
    // The exception display: the message with the title, stop icon.
    void ShowException(const std::string& message);

  private:
    // The handler that pumped has returned when the event loop runs again
    // outside of a pump: its busy cursor goes and the held input is let in.
    void HandlerEnded();

    Dialogs* dialogs_;
    bool terminated_ = false;
    int longRuns_ = 0;
    int pumpDepth_ = 0;
    int pumpLoopLevel_ = 0; // the event loop level the innermost pump runs at
    // Since when the running handler has been waiting; unset between handlers.
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    bool waitBusy_ = false;
    std::unique_ptr<QTimer> handlerEnd_;
    std::unique_ptr<InputHold> inputHold_;
    std::string exeName_;
};

// Runs a handler; an exception that escapes it goes to the exception display
// and the program goes on.
void Guarded(const std::function<void()>& handler);

// The one application object, as the window's handlers reach it.
inline Application& App()
{
    return Application::Instance();
}

} // namespace platform
