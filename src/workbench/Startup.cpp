#include "workbench/Startup.h"

#include "workbench/UnitAbout.h"
#include "workbench/UnitChangeID.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"

#include <QApplication>
#include <QWidget>

#include <stdexcept>

namespace {

// Qt polishes every new control in the first turn of the event loop, shown or
// not; a hidden window is polished anyway when it is first shown, so the
// start leaves its controls to that.
void PolishWhenShown(QWidget* window)
{
    QCoreApplication::removePostedEvents(window, QEvent::PolishRequest);
    for (QWidget* control : window->findChildren<QWidget*>())
        QCoreApplication::removePostedEvents(control, QEvent::PolishRequest);
}

ProgramWindows* Running = nullptr;

ProgramWindows& RunningWindows()
{
    if (!Running) throw std::logic_error("the program's windows are not made");
    return *Running;
}

} // namespace

ProgramWindows::ProgramWindows()
{
    main = std::make_unique<TFormMain>();
    debug = std::make_unique<TFormDebugWindow>();
    FormDebugWindow = debug.get();
    PolishWhenShown(debug.get());
    Running = this;
}

ProgramWindows::~ProgramWindows()
{
    if (Running == this) Running = nullptr;
    changeId_.reset();
    FormChangeId = nullptr;
    about_.reset();
    FormAbout = nullptr;
    debug.reset();
    FormDebugWindow = nullptr;
    main.reset();
}

TFormAbout& ProgramWindows::About()
{
    if (!about_) {
        about_ = std::make_unique<TFormAbout>();
        FormAbout = about_.get();
    }
    return *about_;
}

TFormChangeId& ProgramWindows::ChangeId()
{
    if (!changeId_) {
        changeId_ = std::make_unique<TFormChangeId>();
        FormChangeId = changeId_.get();
    }
    return *changeId_;
}

TFormAbout& AboutWindow()
{
    return RunningWindows().About();
}

TFormChangeId& ChangeIdWindow()
{
    return RunningWindows().ChangeId();
}

int WinMain(platform::Application& application)
{
    platform::InstallResourceTable(platform::ProgramResources());

    std::unique_ptr<ProgramWindows> windows;
    try {
        windows = std::make_unique<ProgramWindows>();
    } catch (const std::exception& e) {
        application.ShowException(e.what());
        return 0;
    } catch (...) {
        application.ShowException("");
        return 0;
    }

    // The secondary windows may be open when the main window closes; closing
    // the main window alone ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    windows->main->show();
    QApplication::exec();
    windows.reset();
    return 0;
}
