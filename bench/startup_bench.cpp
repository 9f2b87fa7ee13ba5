// Times whole processes from exec to the first painted frame on the platform
// that QT_QPA_PLATFORM names, offscreen when it names none: the program's start
// against a reference window with one menu and one label, alternating the two,
// and prints the ratio. With --screenshot FILE it saves a picture of the main
// window instead (--show-panels: with all panels shown).

#include "FirstFrame.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "workbench/Startup.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QGroupBox>
#include <QPixmap>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The program itself, as its main() starts it, reporting its first frame.
int RunProgram(int argc, char** argv)
{
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    FirstFrameReport report;
    return WinMain(application);
}

int SaveScreenshot(int argc, char** argv, const char* file, bool showPanels)
{
    // Without a display, draw offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());
    ProgramWindows windows;
    TFormMain* main = windows.main.get();
    main->show();
    QApplication::processEvents();
    if (showPanels) {
        // The panels a port and a controller show.
        main->GroupBoxRemoteDevices->setVisible(true);
        main->GroupBoxDevice->setVisible(true);
        QApplication::processEvents();
    }
    const bool saved = main->grab().save(QString::fromLocal8Bit(file));
    std::printf("screenshot %s: %s\n", file, saved ? "saved" : "FAILED");
    return saved ? 0 : 1;
}

long long Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
    double wallMs; // exec to the first painted frame
    double cpuMs;  // the child's user and system time, which ends at that frame
};

std::string Sibling(const char* name)
{
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return name;
    self.resize(static_cast<size_t>(length));
    return self.substr(0, self.rfind('/') + 1) + name;
}

// The platform the children start on: the one QT_QPA_PLATFORM names (xcb on
// an X server, say), else offscreen, so that no display is needed.
std::string Platform()
{
    const char* named = std::getenv("QT_QPA_PLATFORM");
    return named != nullptr && *named != '\0' ? named : "offscreen";
}

// Starts one child and waits for its report.
std::optional<Start> TimeStart(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) environment.emplace_back(*e);
    environment.emplace_back("QT_QPA_PLATFORM=" + Platform());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    // Qt's notes on the offscreen platform would drown the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const long long started = Now();
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(spawned));
        return std::nullopt;
    }
    std::string text;
    char buffer[64];
    for (;;) {
        const ssize_t got = read(report[0], buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(report[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long painted = std::atoll(text.c_str());
    if (painted <= started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s reported no frame (status %d)\n", path.c_str(), status);
        return std::nullopt;
    }
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return Start{(painted - started) / 1e6, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Compare(int pairs)
{
    const std::string self = Sibling("startup_bench");
    const std::string reference = Sibling("startup_reference");
    const std::vector<std::string> programArgs = {"--child"};
    // One pair first to fill the caches; not counted.
    if (!TimeStart(self, programArgs) || !TimeStart(reference, {})) return 1;

    std::vector<double> programWall, programCpu, referenceWall, referenceCpu, wallRatio, cpuRatio;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which of the two goes first, so that neither always
        // starts on the other's warm caches.
        std::optional<Start> program, ref;
        if (i % 2 == 0) {
            program = TimeStart(self, programArgs);
            ref = TimeStart(reference, {});
        } else {
            ref = TimeStart(reference, {});
            program = TimeStart(self, programArgs);
        }
        if (!program || !ref) return 1;
        programWall.push_back(program->wallMs);
        programCpu.push_back(program->cpuMs);
        referenceWall.push_back(ref->wallMs);
        referenceCpu.push_back(ref->cpuMs);
        wallRatio.push_back(program->wallMs / ref->wallMs);
        cpuRatio.push_back(program->cpuMs / ref->cpuMs);
    }
    std::printf("exec to the first painted frame, %s platform, %d pairs (medians)\n", Platform().c_str(),
                pairs);
    std::printf("%-34s %10s %10s\n", "", "wall", "CPU");
    std::printf("%-34s %7.1f ms %7.1f ms\n", "main window", Median(programWall), Median(programCpu));
    std::printf("%-34s %7.1f ms %7.1f ms\n", "reference (one menu, one label)", Median(referenceWall),
                Median(referenceCpu));
    std::printf("%-34s %8.2f x %8.2f x\n", "ratio", Median(programWall) / Median(referenceWall),
                Median(programCpu) / Median(referenceCpu));
    std::printf("%-34s %8.2f x %8.2f x\n", "ratio within pairs", Median(wallRatio), Median(cpuRatio));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int pairs = 40;
    const char* screenshot = nullptr;
    bool showPanels = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child") == 0) return RunProgram(argc, argv);
        if (std::strcmp(argv[i], "--show-panels") == 0) showPanels = true;
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) pairs = std::max(1, std::atoi(argv[++i]));
    }
    if (screenshot) return SaveScreenshot(argc, argv, screenshot, showPanels);
    return Compare(pairs);
}
