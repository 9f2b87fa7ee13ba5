#include "platform/qt/Application.h"

#include "platform/core/Files.h"
#include "platform/qt/Latin1.h"

#include "platform/qt/AccessGuard.h"
#include "platform/qt/InputGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>

#include <cassert>
#include <stdexcept>
#include <thread>

namespace platform {

namespace {
Application* gInstance = nullptr;

// A handler that waits this long shows the busy cursor.
constexpr std::chrono::milliseconds kBusyAfter{500};

} // namespace

Application::Application(Dialogs& dialogs)
    : dialogs_(&dialogs), beep_([] { QApplication::beep(); }), handlerEnd_(std::make_unique<QTimer>()),
      inputGuard_(std::make_unique<InputGuard>([this] { return Waiting(); }, [this] { Refuse(); }))
{
    assert(!gInstance);
    gInstance = this;
    exeName_ = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    // Started as the outermost pump returns, it fires on the event loop's
    // next turn: in the handler's next pump (too early, and started again
    // when that pump returns) or, once the handler has returned, in the main
    // loop or a box's. A box open inside a pump thus leaves the timer idle.
    handlerEnd_->setSingleShot(true);
    handlerEnd_->setInterval(0);
    QObject::connect(handlerEnd_.get(), &QTimer::timeout, [this] {
        if (pumpDepth_ == 0) HandlerEnded();
    });
    // The main window's edits and sliders; its dialogs keep Qt's own interfaces.
    GuardAccessibleChanges(
        [](const QWidget* control) { return qobject_cast<const QMainWindow*>(control->window()) != nullptr; },
        [this](const QWidget* control) { return RefusesChange(control); });
}

Application::~Application()
{
    if (busyShown_) QGuiApplication::restoreOverrideCursor();
    GuardAccessibleChanges({}, {});
    gInstance = nullptr;
}

Application& Application::Instance()
{
    if (!gInstance) throw std::logic_error("no application object");
    return *gInstance;
}

void Application::ProcessMessages()
{
    ++pumpDepth_;
    struct Down {
        Application& app;
        ~Down()
        {
            if (--app.pumpDepth_ == 0) app.handlerEnd_->start();
        }
    } down{*this};
    if (longRuns_ == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!waitingSince_) {
            waitingSince_ = now;
        } else if (!waitBusy_ && now - *waitingSince_ > kBusyAfter) {
            waitBusy_ = true;
            ShowBusy();
        }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::Pause(std::chrono::milliseconds length)
{
    // Short naps between the pumps: the close box acts within one of them.
    constexpr std::chrono::steady_clock::duration kNap = std::chrono::milliseconds(5);
    const auto end = std::chrono::steady_clock::now() + length;
    while (!terminated_) {
        ProcessMessages();
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min(left, kNap));
    }
}

void Application::Refuse()
{
    if (refusedInWait_) return;
    refusedInWait_ = true;
    if (beep_) beep_();
}

bool Application::RefusesChange(const QWidget* control)
{
    if (!inputGuard_->InWindow(control)) return false;
    if (!Waiting() && control->isEnabled()) return false;
    // A disabled control outside a wait or a long run is left as it is, without a beep.
    if (Waiting() || LongRunning()) Refuse();
    return true;
}

void Application::SetMainWindow(QWidget* window, QAction* liveMenu)
{
    inputGuard_->SetWindow(window);
    inputGuard_->KeepLive(liveMenu);
}

void Application::HandlerEnded()
{
    waitingSince_.reset();
    refusedInWait_ = false;
    waitBusy_ = false;
    ShowBusy();
}

void Application::ShowBusy()
{
    // One entry on Qt's cursor stack, ours, pushed and popped as the state
    // asks: a timer that ends a wait while a box is open cannot pop another's.
    const bool busy = (longRuns_ > 0 || waitBusy_) && boxes_ == 0;
    if (busy == busyShown_) return;
    busyShown_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

class Application::BoxOpen {
  public:
    explicit BoxOpen(Application& app) : app_(app)
    {
        // A mouse press's release goes to the box, or is dropped under it; a
        // key held now answers the box only once pressed anew.
        app_.inputGuard_->Forget();
        ++app_.boxes_;
        app_.ShowBusy();
    }
    ~BoxOpen()
    {
        --app_.boxes_;
        app_.ShowBusy();
    }
    BoxOpen(const BoxOpen&) = delete;
    BoxOpen& operator=(const BoxOpen&) = delete;

  private:
    Application& app_;
};

Application::LongRun::LongRun(Application& app) : app_(app)
{
    ++app_.longRuns_;
    app_.ShowBusy();
}

Application::LongRun::~LongRun()
{
    --app_.longRuns_;
    app_.ShowBusy();
}

std::string Application::Title() const
{
    // The file system's name, as a Latin-1 text of the program's own.
    return FromQ(QFileInfo(QFile::decodeName(exeName_.c_str())).completeBaseName());
}

namespace {

// What a box that is not shown answers: the choice that does nothing more.
MsgResult Unshown(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        break;
    }
    return MsgResult::Cancel;
}

} // namespace

void Application::ShowMessage(const std::string& text)
{
    MessageBox(text, Title(), MsgIcon::None, MsgButtons::Ok);
}

MsgResult Application::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                  MsgButtons buttons)
{
    // The window has gone: a box now would stand alone, or keep the program alive.
    if (terminated_) return Unshown(buttons);
    const BoxOpen open(*this);
    return dialogs_->MessageBox(text, caption, icon, buttons);
}

void Application::ShowException(const std::string& message)
{
    MessageBox(message, Title(), MsgIcon::Error, MsgButtons::Ok);
}

bool FileDialog::Execute()
{
    Application& app = Application::Instance();
    if (app.Terminated()) return false;
    std::optional<std::string> chosen;
    {
        const Application::BoxOpen open(app);
        chosen = app.GetDialogs().RunFileDialog(FileDialogRequest{Kind, Filter, DefaultExt, FileName});
    }
    if (!chosen) return false;
    // An open dialog insists on a file that exists, whatever was typed.
    if (Kind == FileDialogRequest::Kind::Open && !FileExists(*chosen)) return false;
    FileName = *chosen;
    return true;
}

bool ChangeRefused(const QWidget* control)
{
    return gInstance && gInstance->RefusesChange(control);
}

void Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        Application::Instance().ShowException(e.what());
    } catch (...) {
        Application::Instance().ShowException("");
    }
}

} // namespace platform
