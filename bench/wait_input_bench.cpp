// Prints what input made while a command waits does (a click is ignored, with
// one beep, and starts nothing), how soon the window's close box ends a
// waiting command and the reset, and how much processor time a box open
// during a wait takes. On the offscreen platform the input is posted to the
// control; under X (QT_QPA_PLATFORM=xcb, DISPLAY set) it is real: clicks from
// xdotool, when installed, and the close box's WM_DELETE_WINDOW message from
// an X client of our own.

#include "SimulatedStick.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/ListControls.h"
#include "sim/Installation.h"
#include "workbench/Startup.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/resource.h>

namespace {

constexpr uint32_t ControllerId = 0x01A2B3C4;
constexpr int AnswerDelayMs = 300;

bool OnX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool HaveXdotool()
{
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// A left click in the middle of a control: real under X, else through the queue.
void Click(QWidget* control, bool real, QPoint middle = QPoint())
{
    if (middle.isNull()) middle = control->rect().center();
    const QPoint global = control->mapToGlobal(middle);
    if (real) {
        const std::string command =
            "xdotool mousemove " + std::to_string(global.x()) + " " + std::to_string(global.y()) + " click 1";
        if (std::system(command.c_str()) != 0) std::printf("xdotool failed\n");
        return;
    }
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(control, new QMouseEvent(type, QPointF(middle), QPointF(global), Qt::LeftButton,
                                                             type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                              : Qt::NoButton,
                                                             Qt::NoModifier));
}

// "77" and Enter typed: real under X (to the window with the focus), else
// posted to the control.
void Type(QWidget* control, bool real)
{
    if (real) {
        if (std::system("xdotool type --delay 20 77 && xdotool key Return") != 0) std::printf("xdotool failed\n");
        return;
    }
    const std::pair<Qt::Key, QString> keys[] = {
        {Qt::Key_7, QStringLiteral("7")}, {Qt::Key_7, QStringLiteral("7")}, {Qt::Key_Return, QStringLiteral("\r")}};
    for (const auto& [key, text] : keys)
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(control, new QKeyEvent(type, key, Qt::NoModifier, text));
}

// The close box: WM_DELETE_WINDOW from another X client, as a window manager
// sends it; on other platforms the window system's close request.
void CloseBox(QWidget* window)
{
    if (!OnX()) {
        window->windowHandle()->close();
        return;
    }
    // Xlib by hand, so that the benchmark needs no X headers.
    struct ClientMessage {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        long data[5];
    };
    union Event {
        ClientMessage message;
        long pad[24];
    };
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return;
    auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
    auto sendEvent =
        reinterpret_cast<int (*)(void*, unsigned long, int, long, Event*)>(dlsym(x11, "XSendEvent"));
    auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    void* display = openDisplay(nullptr);
    Event event{};
    event.message.type = 33; // ClientMessage
    event.message.window = window->winId();
    event.message.messageType = internAtom(display, "WM_PROTOCOLS", 0);
    event.message.format = 32;
    event.message.data[0] = long(internAtom(display, "WM_DELETE_WINDOW", 0));
    sendEvent(display, window->winId(), 0, 0, &event);
    closeDisplay(display); // flushes
}

size_t Commands(sim::Installation& installation)
{
    return installation.With([](sim::Model& m) { return m.FindController(ControllerId)->commands.size(); });
}

// Runs action once the controller has taken the handler's first command.
void WhenOnAir(sim::Installation& installation, QObject* owner, std::function<void()> action)
{
    const size_t before = Commands(installation);
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [&installation, poll, before, action] {
        if (Commands(installation) == before) return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(2);
}

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Boxes are counted, not shown: nobody is there to close them.
class CountedBoxes : public platform::Dialogs {
  public:
    platform::MsgResult MessageBox(const std::string&, const std::string&, platform::MsgIcon,
                                   platform::MsgButtons) override
    {
        ++shown;
        return answer;
    }
    std::optional<std::string> RunFileDialog(const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    int shown = 0;
    platform::MsgResult answer = platform::MsgResult::Ok;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    CountedBoxes dialogs;
    platform::Application application(dialogs);
    platform::InstallResourceTable(platform::ProgramResources());

    sim::Installation installation;
    if (!StartInstallation(installation)) return 1;
    installation.With([](sim::Model& model) {
        sim::Controller& controller = model.AddController(ControllerId);
        controller.bus.AddGear(3);
        model.faults.answerDelayMs = AnswerDelayMs;
    });

    ProgramWindows windows;
    TFormMain* main = windows.main.get();
    if (!ConnectToSimulatedStick(*main, installation, "0x01A2B3C4")) return 1;
    main->ComboBoxDaliDevices->addItem(QStringLiteral("3"));
    main->ComboBoxDaliDevices->setCurrentIndex(0);
    Pump(300);

    const bool real = OnX() && HaveXdotool();
    std::printf("platform %s, input %s, controller answering after %d ms\n",
                qPrintable(QGuiApplication::platformName()), real ? "from xdotool" : "posted to the control",
                AnswerDelayMs);
    int beeps = 0;
    application.SetBeep([&] { ++beeps; });

    // "Device off" clicked twice while "Device max" waits.
    int offRuns = 0;
    QObject::connect(main->Button1, &QPushButton::pressed, [&] { ++offRuns; });
    size_t before = Commands(installation);
    WhenOnAir(installation, main, [&] {
        Click(main->Button1, real);
        Click(main->Button1, real);
    });
    main->Button3Click(main);
    Pump(AnswerDelayMs + 300);
    std::printf("two clicks on \"Device off\" during a wait: pressed %d times, %d beep(s), %zu command(s) "
                "sent in all (the waiting one's)\n",
                offRuns, beeps, Commands(installation) - before);

    // "77" and Enter typed into Max Level (which has the focus) while "Device
    // max" waits.
    main->activateWindow();
    main->EditMaxLevel->setFocus();
    main->EditMaxLevel->setText(QStringLiteral("254"));
    Pump(200);
    beeps = 0;
    before = Commands(installation);
    WhenOnAir(installation, main, [&] { Type(main->EditMaxLevel, real); });
    main->Button3Click(main);
    Pump(AnswerDelayMs + 300);
    std::printf("\"77\" and Enter typed into Max Level during a wait: the edit shows \"%s\", %d beep(s), %zu "
                "command(s) sent in all (the waiting one's)\n",
                qPrintable(main->EditMaxLevel->text()), beeps, Commands(installation) - before);

    // A box open during a wait, closed after 2 s: the processor time it takes.
    double cpu = -1;
    WhenOnAir(installation, main, [&] {
        QDialog box(main);
        QTimer::singleShot(2000, &box, [&] { box.accept(); });
        const double start = CpuSeconds();
        box.exec();
        cpu = CpuSeconds() - start;
    });
    main->Button3Click(main);
    Pump(AnswerDelayMs);
    std::printf("a box open for 2 s during a wait: %.0f ms of processor time\n", cpu * 1000);

    // The close box during a wait: the rest of the handler's commands are not sent.
    before = Commands(installation);
    QElapsedTimer sinceClose;
    WhenOnAir(installation, main, [&] {
        sinceClose.start();
        CloseBox(main);
    });
    main->ComboBoxDaliDevicesClick(main); // two group queries, answered after the delay each
    std::printf(
        "close box during a device choice: %s, %zu of its 2 queries sent, the handler returned %.1f ms "
        "after the close, %d box(es)\n",
        application.Terminated() ? "the program ends" : "nothing happened", Commands(installation) - before,
        sinceClose.nsecsElapsed() / 1e6, dialogs.shown);

    // Programm > Close during a wait: the menu's title, then its item. The
    // answer to the query cut short above comes first, and goes.
    application.ResetTerminated();
    main->show();
    Pump(AnswerDelayMs + 200);
    before = Commands(installation);
    sinceClose.invalidate();
    WhenOnAir(installation, main, [&] {
        Click(main->MainMenu1, real, main->MainMenu1->actionGeometry(main->Programm1->menuAction()).center());
        QTimer::singleShot(150, main, [&] {
            sinceClose.start();
            Click(main->Programm1, real, main->Programm1->actionGeometry(main->Close1).center());
        });
    });
    main->ComboBoxDaliDevicesClick(main);
    std::printf("Programm > Close during a device choice: %s, %zu of its 2 queries sent, the handler returned "
                "%.1f ms after the click on Close\n",
                application.Terminated() ? "the program ends" : "nothing happened", Commands(installation) - before,
                sinceClose.isValid() ? sinceClose.nsecsElapsed() / 1e6 : -1.0);

    // The close box during "Reset EnOcean configuration" (92 messages, 33 ms apart).
    application.ResetTerminated();
    main->show();
    Pump(200);
    platform::AppendItem(main->ComboBoxSensor, "5");
    dialogs.answer = platform::MsgResult::Yes;
    dialogs.shown = 0;
    QListWidget* traffic = windows.debug->ListBoxEnOceanCommunication;
    traffic->clear();
    const auto sent = [&] { return traffic->findItems("sending", Qt::MatchStartsWith).size(); };
    qsizetype sentAtClose = 0;
    sinceClose.invalidate();
    QTimer::singleShot(1000, main, [&] {
        sentAtClose = sent();
        sinceClose.start();
        CloseBox(main);
    });
    main->ResetEnOceanconfiguration1Click(main);
    const double resetReturned = sinceClose.nsecsElapsed() / 1e6;
    Pump(200);
    std::printf("close box 1 s into the reset: %s, %lld messages sent before it and %lld after, the run "
                "returned %.1f ms after the close, %d box(es) after the question\n",
                application.Terminated() ? "the program ends" : "nothing happened", (long long)sentAtClose,
                (long long)(sent() - sentAtClose), resetReturned, dialogs.shown - 1);
    return 0;
}
