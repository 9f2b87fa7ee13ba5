// Commissions 1, 16 and 64 simulated devices (script 1001) and sensors (script 1002) through the
// window, the pseudo-terminal and the simulated controller, once answering at once and once 40 ms
// after each command, and prints per run: SendDali calls, radio packets, wall time, the Sleep
// total and the line hook's share of the wall time with the debug window hidden and shown.
//
// The wall time is held against the floor that the waits themselves set (WaitFloor.h): SendDali
// calls x the least time of one command answered at that controller timing, + each repeated
// attempt's least time, + the Sleep the script asked for. The time of one answered command is
// measured too, as dali_bench does, for comparison.
//
//   script_bench            every run, the debug window hidden and shown
//   script_bench quick      without the 64-unit runs
//   script_bench 64         only the 64-unit runs
//   script_bench 64 1001    ... of one script, the debug window hidden
// Every run draws the random addresses it would draw in the whole set, so that a run picked
// alone searches the same units as in the whole set.

#include "SimulatedStick.h"
#include "WaitFloor.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "sim/Installation.h"
#include "workbench/Startup.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

namespace {

constexpr uint32_t ControllerId = 0x01A2B3C4;

// Answers every box with its least changing answer and prints it.
class PrintingDialogs : public platform::Dialogs {
  public:
    platform::MsgResult MessageBox(const std::string& text, const std::string&, platform::MsgIcon,
                                   platform::MsgButtons) override
    {
        std::printf("  box: %s\n", text.c_str());
        return platform::MsgResult::Cancel;
    }
    std::optional<std::string> RunFileDialog(const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
};

double TimeCommand(TFormMain& main, int runs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i)
        main.SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    return clock.nsecsElapsed() / 1e6 / runs;
}

struct Run {
    int script;
    int units;
    int delayMs;
    bool shown;
};

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const bool only64 = argc > 1 && std::strcmp(argv[1], "64") == 0;
    const int onlyScript = only64 && argc > 2 ? std::atoi(argv[2]) : 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    PrintingDialogs dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());

    sim::Installation installation;
    if (!StartInstallation(installation)) return 1;
    installation.With([](sim::Model& model) { model.AddController(ControllerId); });

    ProgramWindows windows;
    TFormMain* main = windows.main.get();
    if (!ConnectToSimulatedStick(*main, installation, "0x01A2B3C4")) return 1;

    // The time of one answered command at each controller timing.
    double perCommand[2] = {};
    for (int t = 0; t < 2; ++t) {
        installation.With([&](sim::Model& model) {
            model.faults.answerDelayMs = t * 40;
            auto& bus = model.FindController(ControllerId)->bus;
            bus.gear.clear();
            bus.AddGear(3);
        });
        perCommand[t] = TimeCommand(*main, 20);
        std::printf("one answered command, controller answering after %2d ms: %6.1f ms (floor %.1f ms)\n",
                    t * 40, perCommand[t], CommandFloorMs(main->Polling, t * 40.0));
    }

    std::printf("\nscript units answer window   SendDali  packets    wall s   Sleep s  hook %%  floor s  "
                "wall/floor\n");
    std::mt19937 rng(5);
    for (int script : {1001, 1002})
        for (int delay : {0, 40})
            for (int units : {1, 16, 64})
                for (bool shown : {false, true}) {
                    std::set<uint32_t> randoms;
                    while (randoms.size() < std::size_t(units))
                        randoms.insert(rng() & 0xFFFFFF);
                    if ((quick && units == 64) || (only64 && units != 64)) continue;
                    if (onlyScript != 0 && (script != onlyScript || shown)) continue;
                    installation.With([&](sim::Model& model) {
                        model.faults.answerDelayMs = delay;
                        auto& bus = model.FindController(ControllerId)->bus;
                        bus.gear.clear();
                        bus.sensors.clear();
                        for (uint32_t r : randoms) {
                            sim::DaliUnit& u = script == 1001
                                                   ? bus.AddGear()
                                                   : bus.AddSensor(sim::kNoShortAddress, 0xFFFFFF, 7);
                            u.nextRandom = {r};
                        }
                    });
                    if (shown)
                        FormDebugWindow->show();
                    else
                        FormDebugWindow->hide();
                    const std::size_t packetsBefore = installation.GetStats().packetsFromPc;
                    QElapsedTimer clock;
                    clock.start();
                    main->RunScript(script);
                    const double wallMs = clock.nsecsElapsed() / 1e6;
                    const std::size_t packets = installation.GetStats().packetsFromPc - packetsBefore;
                    const script::RunStats& s = main->LastScriptRun;
                    const long repeats = std::max(0L, static_cast<long>(packets) - s.sendDaliCalls);
                    const double floorMs = s.sendDaliCalls * CommandFloorMs(main->Polling, double(delay)) +
                                           repeats * FailedAttemptFloorMs(main->Polling) + s.sleepAskedMs;
                    const int addressed = installation.With([&](sim::Model& model) {
                        auto& bus = model.FindController(ControllerId)->bus;
                        int n = 0;
                        for (const auto& u : script == 1001 ? bus.gear : bus.sensors)
                            n += u.shortAddress != sim::kNoShortAddress;
                        return n;
                    });
                    std::printf("%6d %5d %4d ms %-6s %8ld %8zu %9.1f %9.1f %6.2f %8.1f  %9.3f  (%d addressed)\n",
                                script, units, delay, shown ? "shown" : "hidden", s.sendDaliCalls, packets,
                                wallMs / 1000, s.sleepMs / 1000, 100 * s.hookMs / wallMs, floorMs / 1000,
                                wallMs / floorMs, addressed);
                    std::fflush(stdout);
                    // The lists grow with every run; start each from empty.
                    FormDebugWindow->ListBoxEnOceanCommunication->clear();
                }
    return 0;
}
