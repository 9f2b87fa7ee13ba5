// Prints the time of DALI commands sent by the window through a
// pseudo-terminal to the simulated controller (answering at once, answering
// after 40 ms, and not answering), each against the floor that the
// send-and-wait's own waits set at that timing (WaitFloor.h): mean, median
// and worst, the mean and median as multiples of the floor, and the window
// thread's mean CPU time per command.
//
//   dali_bench [runs]     runs per answered case (40 by default); the
//                         unanswered case runs a fifth as often, at least 3

#include "SimulatedStick.h"
#include "WaitFloor.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "sim/Installation.h"
#include "workbench/Startup.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t ControllerId = 0x01A2B3C4;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Report(TFormMain& main, const char* name, std::optional<double> answerDelayMs, int runs)
{
    std::vector<double> ms;
    const double cpuBefore = ThreadCpuMs();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        main.SendDaliCommand("QActualLevel", -1, 's', 3, 0);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double cpu = (ThreadCpuMs() - cpuBefore) / runs;
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / runs;
    const double median = runs % 2 ? ms[runs / 2] : (ms[runs / 2 - 1] + ms[runs / 2]) / 2;
    const double floor = CommandFloorMs(main.Polling, answerDelayMs);
    std::printf("%-22s %4d %8.1f %8.1f %8.1f %8.1f %7.3f %7.3f %7.2f\n", name, runs, floor, mean, median,
                ms.back(), mean / floor, median / floor, cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());

    sim::Installation installation;
    if (!StartInstallation(installation)) return 1;
    installation.With([](sim::Model& model) { model.AddController(ControllerId).bus.AddGear(3); });

    ProgramWindows windows;
    TFormMain* main = windows.main.get();
    if (!ConnectToSimulatedStick(*main, installation, "0x01A2B3C4")) return 1;

    std::printf("QActualLevel to short address 3, debug window hidden; times in ms\n");
    std::printf("%-22s %4s %8s %8s %8s %8s %7s %7s %7s\n", "controller", "runs", "floor", "mean", "median",
                "worst", "mean/f", "med/f", "cpu");
    Report(*main, "answering at once", 0.0, runs);
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 40; });
    Report(*main, "answering after 40 ms", 40.0, runs);
    installation.With([](sim::Model& model) {
        model.faults.answerDelayMs = 0;
        model.faults.dropAnswers = -1;
    });
    Report(*main, "not answering", std::nullopt, std::max(3, runs / 5));
    return 0;
}
