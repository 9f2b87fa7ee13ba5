// Prints the time of one answered and one unanswered DALI command sent by
// the window through a pseudo-terminal to the simulated controller.

#include "SimulatedStick.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "sim/Installation.h"
#include "workbench/Startup.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>

namespace {

constexpr uint32_t ControllerId = 0x01A2B3C4;

double TimeCommand(TFormMain& main, const char* cmd, int runs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i) main.SendDaliCommand(cmd, -1, 's', 3, 0);
    return clock.nsecsElapsed() / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());

    sim::Installation installation;
    if (!installation.Start()) {
        std::printf("no pseudo-terminal: %s\n", installation.Error().c_str());
        return 1;
    }
    installation.With([](sim::Model& model) { model.AddController(ControllerId).bus.AddGear(3); });

    ProgramWindows windows;
    TFormMain* main = windows.main.get();
    if (!ConnectToSimulatedStick(*main, installation, "0x01A2B3C4")) return 1;

    const int runs = 20;
    std::printf("answered command (QActualLevel):   %7.1f ms each over %d runs\n",
                TimeCommand(*main, "QActualLevel", runs), runs);
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    std::printf("unanswered command (5 attempts):   %7.1f ms each over %d runs\n",
                TimeCommand(*main, "QActualLevel", 3), 3);
    return 0;
}
