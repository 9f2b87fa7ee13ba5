#include "workbench/Startup.h"

#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A save beyond the file-size limit then fails with an error the window
    // shows, instead of ending the program with the model unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    return WinMain(application);
}
