// Prints the time from start to a shown main window; with --screenshot FILE
// also saves a picture of the window (--show-panels: with all panels shown).

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "workbench/Startup.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPixmap>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());

    ProgramWindows windows;
    TFormMain* main = windows.main.get();
    const qint64 created = clock.nsecsElapsed();
    main->show();
    QApplication::processEvents();
    const qint64 shown = clock.nsecsElapsed();
    std::printf("windows created: %.1f ms\nwindow shown:    %.1f ms\n", created / 1e6, shown / 1e6);

    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--show-panels") == 0) {
            // To look at the whole layout: the panels a port and a controller show.
            main->GroupBoxRemoteDevices->setVisible(true);
            main->GroupBoxDevice->setVisible(true);
            QApplication::processEvents();
        }
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            const bool saved = main->grab().save(QString::fromLocal8Bit(argv[i + 1]));
            std::printf("screenshot %s: %s\n", argv[i + 1], saved ? "saved" : "FAILED");
        }
    return 0;
}
