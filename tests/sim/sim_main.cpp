// enocean-sim: a simulated stick, controller and DALI bus on a pseudo-terminal, for trying the
// program by hand.

#include "sim/Installation.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The signal handler sets this and the main loop reads it; being atomic, the main thread sees the
// change.
std::atomic<bool> g_quit{false};

void OnSignal(int)
{
    g_quit = true;
}

constexpr uint32_t kControllerId = 0x01A2B3C4;

void PrintHelp(const char* self)
{
    std::printf("Usage: %s [--announce SECONDS] [--repeater MS] [--repeater-only] [--help]\n"
                "\n"
                "Starts a simulated EnOcean USB stick on a pseudo-terminal, with one wireless DALI\n"
                "controller (ID 0x%08X) whose bus carries four control gear (short addresses 0 and 1,\n"
                "two without a short address) and one sensor (short address 0, type 3). Prints the\n"
                "pseudo-terminal's path and runs until Ctrl-C.\n"
                "\n"
                "The program lists /dev/ttyUSB* nodes only. To make the simulated stick appear as COM42:\n"
                "    sudo ln -s <pty path> /dev/ttyUSB9\n"
                "and remove the link afterwards.\n"
                "\n"
                "  --announce SECONDS  the controller announces itself this often (default 5, 0 = never)\n"
                "  --repeater MS       a repeater in range passes every telegram on MS ms after it\n"
                "  --repeater-only     ... and the stick hears the controller only through it\n"
                "  --help              this text\n",
                self, kControllerId);
}

} // namespace

int main(int argc, char** argv)
{
    int announceSeconds = 5;
    sim::Repeater repeater;
    // Reads the next argument as a decimal number and moves i past it. A missing, non-numeric
    // (e.g. "5x") or negative value prints the message and exits with status 2.
    const auto number = [&](int& i, const char* what) {
        char* end = nullptr;
        const long v = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : -1;
        if (!end || *end || v < 0) {
            std::fprintf(stderr, "%s: %s\n", argv[0], what);
            std::exit(2);
        }
        return int(v);
    };
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintHelp(argv[0]);
            return 0;
        }
        if (!std::strcmp(argv[i], "--announce")) {
            announceSeconds = number(i, "--announce needs a number of seconds");
            continue;
        }
        if (!std::strcmp(argv[i], "--repeater")) {
            // Both repeater options turn the repeater on, in either order. Without --repeater the
            // default delay is kept.
            repeater.inRange = true;
            repeater.delayMs = number(i, "--repeater needs a delay in ms");
            continue;
        }
        if (!std::strcmp(argv[i], "--repeater-only")) {
            repeater.inRange = true;
            repeater.onlyRepeater = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown argument '%s' (try --help)\n", argv[0], argv[i]);
        return 2;
    }

    // Seeds the generator from the current time, so each run differs.
    sim::Installation installation(uint32_t(std::time(nullptr)));
    // The model is built before Start, so the runner never sees a half-built controller.
    installation.With([&](sim::Model& m) {
        m.repeater = repeater;
        sim::Controller& c = m.AddController(kControllerId);
        c.bus.AddGear(0, 0x123456);
        c.bus.AddGear(1, 0x234567);
        c.bus.AddGear(sim::kNoShortAddress, 0x345678);
        c.bus.AddGear(sim::kNoShortAddress, 0x456789);
        c.bus.AddSensor(0, 0x56789A, 3);
    });
    if (!installation.Start()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], installation.Error().c_str());
        return 1;
    }
    // The handlers come after Start; before that, Ctrl-C ends the process with the default action.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The path is printed alone on a line and flushed, so a script reading stdout gets it at once.
    std::printf("%s\n", installation.PortPath().c_str());
    std::fflush(stdout);

    // The first announcement goes out at once. Later ones follow a fixed schedule, advanced by the
    // interval, so sleep overruns do not add up.
    auto nextAnnounce = std::chrono::steady_clock::now();
    while (!g_quit) {
        if (announceSeconds > 0 && std::chrono::steady_clock::now() >= nextAnnounce) {
            installation.Announce(kControllerId);
            nextAnnounce += std::chrono::seconds(announceSeconds);
        }
        // The 100 ms sleep bounds how late Ctrl-C is noticed and how late an announcement can be.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Joins the runner and closes the pty before exiting.
    installation.Stop();
    return 0;
}
