#pragma once
// Start-up: the program's four windows and the message loop.

#include <memory>

namespace platform {
class Application;
}
class TFormMain;
class TFormDebugWindow;
class TFormAbout;
class TFormChangeId;

// The program's four windows with their global pointers set: the main and
// the debug window made here, in that order; the about and change-ID windows,
// which nothing shows at the start, made on first use (AboutWindow,
// ChangeIdWindow) and then kept. Destroyed in the order change ID, about,
// debug, main: the main window last. The secondary windows start hidden;
// nothing is shown here.
struct ProgramWindows {
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TFormAbout& About();
    TFormChangeId& ChangeId();

    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormDebugWindow> debug;

private:
    std::unique_ptr<TFormAbout> about_;
    std::unique_ptr<TFormChangeId> changeId_;
};

// The about and change-ID windows of the running program's windows, made if
// they are not yet.
TFormAbout& AboutWindow();
TFormChangeId& ChangeIdWindow();

// Creates the windows and runs the message loop; returns 0.
int WinMain(platform::Application& application);
