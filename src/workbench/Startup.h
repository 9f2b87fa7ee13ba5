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

// The four windows, created in the order main, debug, about, change ID with
// their global pointers set, and destroyed in the reverse order, the main
// window last. The secondary windows start hidden; nothing is shown here.
struct ProgramWindows {
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormDebugWindow> debug;
    std::unique_ptr<TFormAbout> about;
    std::unique_ptr<TFormChangeId> changeId;
};

// Creates the windows and runs the message loop; returns 0.
int WinMain(platform::Application& application);
