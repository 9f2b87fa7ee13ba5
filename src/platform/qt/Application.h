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

class QAction;
class QTimer;
class QWidget;

namespace platform {

class InputGuard;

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
    // port's reading, painting, boxes and the window's close box. The main
    // window ignores the user's input meanwhile (see InputGuard) and no
    // handler the user starts runs (see Waiting): one started here could
    // take the waiting one's answers, and input kept for later would land on
    // a window changed meanwhile. During a long run the user's input is taken:
    // its window has its commands disabled, so only its stop and Close act.
    void ProcessMessages();
    // A pause that takes events meanwhile; it ends early once the program
    // is terminating.
    void Pause(std::chrono::milliseconds length);

    // Whether a handler waits for the bus outside a long run, or shows a box
    // on its way: a handler that the user starts now is refused (Refuse), and
    // the main window ignores the user's input.
    bool Waiting() const { return longRuns_ == 0 && (pumpDepth_ > 0 || handlers_ > 0); }
    // Whether a long run is on: only its stop and Close act.
    bool LongRunning() const { return longRuns_ > 0; }
    // Whether a change or an opening that the user asks of a control of the
    // main window, by any tool, is refused now: during a wait, or while the
    // control is disabled. A refusal in a wait or a long run beeps (Refuse).
    bool RefusesChange(const QWidget* control);
    // While one lives, a handler the user started runs.
    class [[nodiscard]] Handler {
      public:
        explicit Handler(Application& app) : app_(app) { ++app_.handlers_; }
        ~Handler()
        {
            // A handler that never pumped (it only showed a box) has no
            // handler end of its own: the next wait may beep again.
            if (--app_.handlers_ == 0 && app_.pumpDepth_ == 0) app_.refusedInWait_ = false;
        }
        Handler(const Handler&) = delete;
        Handler& operator=(const Handler&) = delete;

      private:
        Application& app_;
    };
    // Tells the user that what they did is ignored: a short beep, once per wait.
    void Refuse();
    // The sound of Refuse; tests listen here.
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // The window whose input a wait ignores, and the menu of its menu bar
    // that stays live (the one that holds Close).
    void SetMainWindow(QWidget* window, QAction* liveMenu);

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
    // pumps messages is still running. From then on no box or file dialog
    // shows: the handler cut short ends without them.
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
    friend struct FileDialog;
    // A box or file dialog that waits for the user: the arrow cursor shows
    // over it, and the input guard forgets the presses it remembered.
    class BoxOpen;
    // The busy cursor while a long run is on or a handler has waited long,
    // but not over a box that waits for the user.
    void ShowBusy();

    // The handler that pumped has returned when the event loop runs again
    // outside of a pump: its busy cursor goes.
    void HandlerEnded();

    Dialogs* dialogs_;
    bool terminated_ = false;
    int longRuns_ = 0;
    int pumpDepth_ = 0;
    int handlers_ = 0;
    // Since when the running handler has been waiting; unset between handlers.
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    bool waitBusy_ = false;
    int boxes_ = 0;
    bool busyShown_ = false;
    bool refusedInWait_ = false;
    std::function<void()> beep_;
    std::unique_ptr<QTimer> handlerEnd_;
    std::unique_ptr<InputGuard> inputGuard_;
    std::string exeName_;
};

// Runs a handler; an exception that escapes it goes to the exception display
// and the program goes on.
void Guarded(const std::function<void()>& handler);

// Whether the application object, if there is one, refuses the user's change
// of the control now (Application::RefusesChange).
bool ChangeRefused(const QWidget* control);

// The one application object, as the window's handlers reach it.
inline Application& App()
{
    return Application::Instance();
}

} // namespace platform
