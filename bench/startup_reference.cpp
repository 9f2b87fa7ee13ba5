// The start-up benchmark's reference: a window with one menu and one label,
// which pays Qt's own start (libraries, platform, fonts) and little else.

#include "FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    FirstFrameReport report;
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Programm"))->addAction(QStringLiteral("Close"));
    window.setCentralWidget(new QLabel(QStringLiteral("Reference"), &window));
    window.show();
    return QApplication::exec();
}
