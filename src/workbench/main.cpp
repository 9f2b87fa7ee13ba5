#include "workbench/Startup.h"

#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    return WinMain(application);
}
