// Prints how soon input made while a command waits reaches the window once
// the waiting handler has returned, and how soon the window's close box ends
// a waiting command. On the offscreen platform the input goes through the
// window system's queue; under X (QT_QPA_PLATFORM=xcb, DISPLAY set) it is
// real: clicks from xdotool, when installed, and the close box's
// WM_DELETE_WINDOW message from an X client of our own.

#include "SimulatedStick.h"

#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "sim/DaliDecode.h"
#include "sim/Installation.h"
#include "workbench/Startup.h"
#include "workbench/UnitMain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <vector>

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
void Click(QWidget* control, bool real)
{
    const QPoint middle = control->rect().center();
    const QPoint global = control->mapToGlobal(middle);
    if (real) {
        const std::string command =
            "xdotool mousemove " + std::to_string(global.x()) + " " + std::to_string(global.y()) + " click 1";
        if (std::system(command.c_str()) != 0) std::printf("xdotool failed\n");
        return;
    }
    QWindow* window = control->window()->windowHandle();
    const QPointF local = control->mapTo(control->window(), middle);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, local, global, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
            Qt::LeftButton, type);
}

// The close box: WM_DELETE_WINDOW from another X client, as a window manager
// sends it; on other platforms the window system's close request.
void CloseBox(QWidget* window)
{
    if (!OnX()) {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window->windowHandle());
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
        return platform::MsgResult::Ok;
    }
    std::optional<std::string> RunFileDialog(const platform::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    int shown = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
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
    if (!installation.Start()) {
        std::printf("no pseudo-terminal: %s\n", installation.Error().c_str());
        return 1;
    }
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
                qPrintable(QGuiApplication::platformName()),
                real ? "from xdotool" : "through the window system's queue", AnswerDelayMs);

    // "Device off" clicked while "Device max" waits: from the handler's return
    // to the click's press.
    std::vector<double> delays;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer sinceReturn;
        double pressedAt = -1;
        const auto connection = QObject::connect(main->Button1, &QPushButton::pressed, [&] {
            pressedAt = sinceReturn.isValid() ? sinceReturn.nsecsElapsed() / 1e6 : -1e9;
        });
        WhenOnAir(installation, main, [&] { Click(main->Button1, real); });
        main->Button3Click(main);
        sinceReturn.start();
        while (pressedAt < -1 + 0.5 && sinceReturn.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        QObject::disconnect(connection);
        Pump(AnswerDelayMs + 200); // the Off's own answer
        if (pressedAt < -1e8) {
            std::printf("run %d: the click reached the window inside the wait\n", run);
            continue;
        }
        delays.push_back(pressedAt);
    }
    std::printf("a click held through a wait reaches its button %.1f ms (median of %zu; most %.1f ms) after "
                "the handler returns\n",
                Median(delays), delays.size(),
                delays.empty() ? -1 : *std::max_element(delays.begin(), delays.end()));

    // The close box during a wait: the rest of the handler's commands are not sent.
    const size_t before = Commands(installation);
    QElapsedTimer sinceClose;
    WhenOnAir(installation, main, [&] {
        sinceClose.start();
        CloseBox(main);
    });
    main->ComboBoxDaliDevicesClick(main); // two group queries, answered after the delay each
    const double returned = sinceClose.nsecsElapsed() / 1e6;
    std::printf(
        "close box during a device choice: %s, %zu of its 2 queries sent, the handler returned %.0f ms "
        "after the close\n",
        application.Terminated() ? "the program ends" : "nothing happened", Commands(installation) - before,
        returned);
    return 0;
}
