// Prints what one event costs the window's thread while the lists that grow
// with a session are short (100 lines) and long (10,000 lines): an appended
// traffic line (debug window shown and hidden), an announcement from a new
// controller and a push-button telegram from a new button, both read through
// a pseudo-terminal by the receive poll; and the time to load the catalogue.
// Figures are the thread's CPU time, so the pseudo-terminal's latency does not
// count.

#include "dali/DaliCatalogue.h"
#include "link/PortScan.h"
#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "sim/Esp3.h"
#include "sim/Stick.h"
#include "workbench/Startup.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <pty.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

double ThreadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

std::vector<uint8_t> ButtonTelegram(uint32_t id)
{
    sim::RadioTelegram t;
    t.rorg = 0xF6;
    t.userData = {0x30};
    t.sender = id;
    t.status = 0x30;
    t.dbm = 60;
    return sim::EncodeEsp3(sim::MakeRadioPacket(t));
}

std::vector<uint8_t> Announcement(uint32_t id)
{
    sim::RadioTelegram t;
    t.rorg = 0xD1;
    t.userData = {0x06, 0x06, 0, 0, 0, 0, 0, 0, 0};
    t.sender = id;
    t.dbm = 60;
    return sim::EncodeEsp3(sim::MakeRadioPacket(t));
}

class Rig {
  public:
    bool Start()
    {
        char path[256] = {};
        if (::openpty(&master_, &slave_, path, nullptr, nullptr) != 0) return false;
        path_ = path;
        main_ = windows_.main.get();
        main_->EnumeratePorts = [] {
            platform::DeviceProperties stick;
            stick.hardwareId = std::string(enocean::StickHardwareId);
            stick.friendlyName = "USB Serial Port (COM42)";
            return std::vector<platform::DeviceProperties>{stick};
        };
        main_->ComDevicePath = [this](int) { return path_; };
        main_->show();
        QApplication::processEvents();
        main_->ToolButton1Click(main_);
        if (!main_->PortOpen()) return false;
        // The stick's version answer, so that the watchdog leaves the port open.
        Feed(sim::EncodeEsp3(sim::Stick().VersionAnswer()), [this] { return main_->OwnId() != 0; });
        // Polls only when the bench asks.
        main_->Timer1->stop();
        main_->Timer2->stop();
        return main_->OwnId() != 0;
    }
    ~Rig()
    {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    // Writes bytes to the program and polls until done() holds.
    void Feed(const std::vector<uint8_t>& bytes, const std::function<bool()>& done)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
            if (n > 0) at += static_cast<std::size_t>(n);
            Poll();
        }
        while (!done())
            Poll();
    }

    // One receive poll and the turn of the event loop that follows it.
    void Poll()
    {
        const double start = ThreadCpuMicroseconds();
        main_->Timer1Timer(main_);
        QApplication::processEvents();
        longestPoll_ = std::max(longestPoll_, ThreadCpuMicroseconds() - start);
    }

    // The longest poll since the last call, in microseconds.
    double TakeLongestPoll() { return std::exchange(longestPoll_, 0.0); }

    // Sends count telegrams from new IDs in batches; the CPU time per telegram.
    double Telegrams(std::vector<uint8_t> (*make)(uint32_t), QListWidget* list, int count)
    {
        double spent = 0;
        for (int sent = 0; sent < count;) {
            std::vector<uint8_t> batch;
            const int n = std::min(20, count - sent);
            for (int i = 0; i < n; ++i) {
                const auto t = make(nextId_++);
                batch.insert(batch.end(), t.begin(), t.end());
            }
            const int target = list->count() + n;
            const double start = ThreadCpuMicroseconds();
            Feed(batch, [&] { return list->count() >= target; });
            spent += ThreadCpuMicroseconds() - start;
            sent += n;
        }
        return spent / count;
    }

    TFormMain* Main() { return main_; }

  private:
    ProgramWindows windows_;
    TFormMain* main_ = nullptr;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    uint32_t nextId_ = 0xFE000000;
    double longestPoll_ = 0;
};

// Appends count lines, one per turn of the event loop as the receive poll
// does; the CPU time per line.
double TrafficLines(int count)
{
    const double start = ThreadCpuMicroseconds();
    for (int i = 0; i < count; ++i) {
        FormDebugWindow->AddCommunicationLine(
            "21 0x  55 00 07 07 01 7A F6 30 FE 00 00 01 30 01 FF FF FF FF 3C 00 00");
        QApplication::processEvents();
    }
    return (ThreadCpuMicroseconds() - start) / count;
}

void FillTraffic(int lines)
{
    QListWidget* list = FormDebugWindow->ListBoxEnOceanCommunication;
    list->clear();
    while (list->count() < lines)
        FormDebugWindow->AddCommunicationLine("filler", false);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    platform::QtDialogs dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());

    constexpr int Short = 100;
    constexpr int Long = 10000;
    constexpr int Measured = 500;

    {
        const int runs = 20;
        const double start = ThreadCpuMicroseconds();
        std::size_t commands = 0;
        for (int i = 0; i < runs; ++i)
            commands =
                dali::DaliCommandCount(dali::LoadDaliCommandCatalogue([](const std::string&) {}).get());
        std::printf("catalogue load (%zu commands):            %8.2f ms\n", commands,
                    (ThreadCpuMicroseconds() - start) / runs / 1000);
    }

    Rig rig;
    if (!rig.Start()) {
        std::printf("no pseudo-terminal, or the window did not take the version answer\n");
        return 1;
    }
    std::printf("%-44s %10s %10s\n", "cost per event (thread CPU time)", "100 lines", "10,000");

    double shown[2], hidden[2];
    FormDebugWindow->show();
    for (int i = 0; i < 2; ++i) {
        FillTraffic(i == 0 ? Short : Long);
        shown[i] = TrafficLines(Measured);
    }
    FormDebugWindow->hide();
    for (int i = 0; i < 2; ++i) {
        FillTraffic(i == 0 ? Short : Long);
        hidden[i] = TrafficLines(Measured);
    }
    std::printf("%-44s %7.1f us %7.1f us\n", "traffic line, debug window shown", shown[0], shown[1]);
    std::printf("%-44s %7.1f us %7.1f us\n", "traffic line, debug window hidden", hidden[0], hidden[1]);

    struct Kind {
        const char* name;
        std::vector<uint8_t> (*make)(uint32_t);
        QListWidget* list;
    };
    const Kind kinds[] = {
        {"announcement from a new controller", Announcement, rig.Main()->ListBoxKnownRemotes},
        {"push-button telegram from a new button", ButtonTelegram, rig.Main()->ListBoxKnownButtons},
    };
    for (const Kind& kind : kinds) {
        double cost[2];
        FillTraffic(0);
        rig.Telegrams(kind.make, kind.list, Short - kind.list->count());
        cost[0] = rig.Telegrams(kind.make, kind.list, Short);
        rig.Telegrams(kind.make, kind.list, Long - kind.list->count());
        // The traffic list grows with the telegrams; measure against the long one too.
        cost[1] = rig.Telegrams(kind.make, kind.list, Measured);
        std::printf("%-44s %7.1f us %7.1f us\n", kind.name, cost[0], cost[1]);
    }

    // A flood from ever-new IDs: how long the thread is busy with one poll at most.
    constexpr int Flood = 30000;
    rig.TakeLongestPoll();
    const double perTelegram = rig.Telegrams(ButtonTelegram, rig.Main()->ListBoxKnownButtons, Flood);
    std::printf("flood of %d push-button telegrams from new IDs: %.1f us each, longest poll %.2f ms, "
                "%d buttons known\n",
                Flood, perTelegram, rig.TakeLongestPoll() / 1000, rig.Main()->ListBoxKnownButtons->count());
    return 0;
}
