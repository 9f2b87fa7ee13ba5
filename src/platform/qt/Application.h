#pragma once
// The application object: message pump, terminating state, program file name
// and the exception display. One instance, made by the start-up function (or
// by a test) after the QApplication.

#include "platform/qt/Dialogs.h"

#include <exception>
#include <functional>
#include <string>

namespace platform {

class Application {
public:
    explicit Application(Dialogs& dialogs);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& Instance();

    Dialogs& GetDialogs() { return *dialogs_; }
    void SetDialogs(Dialogs& dialogs) { dialogs_ = &dialogs; }

    // Dispatches pending events; handlers may run inside.
    void ProcessMessages();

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
    Dialogs* dialogs_;
    bool terminated_ = false;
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
