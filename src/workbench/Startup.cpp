#include "workbench/Startup.h"

#include "workbench/UnitAbout.h"
#include "workbench/UnitChangeID.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"

#include <QApplication>

#include <memory>

int WinMain(platform::Application& application)
{
    platform::InstallResourceTable(platform::ProgramResources());

    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormDebugWindow> debug;
    std::unique_ptr<TFormAbout> about;
    std::unique_ptr<TFormChangeId> changeId;
    try {
        main = std::make_unique<TFormMain>();
        debug = std::make_unique<TFormDebugWindow>();
        FormDebugWindow = debug.get();
        about = std::make_unique<TFormAbout>();
        FormAbout = about.get();
        changeId = std::make_unique<TFormChangeId>();
        FormChangeId = changeId.get();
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
    main->show();
    QApplication::exec();

    // Destroyed in the reverse order of their creation, the main window last.
    changeId.reset();
    FormChangeId = nullptr;
    about.reset();
    FormAbout = nullptr;
    debug.reset();
    FormDebugWindow = nullptr;
    main.reset();
    return 0;
}
