#include "platform/qt/Application.h"

#include "platform/core/Files.h"
#include "platform/qt/Latin1.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <cassert>
#include <stdexcept>

namespace platform {

namespace {
Application* gInstance = nullptr;

// A handler that waits this long shows the busy cursor.
constexpr std::chrono::milliseconds kBusyAfter{500};

// The window system counts a window's close box as user input, but it must
// end a running command at once: a close request waiting in the queue is
// handled ahead of the clicks and keys held there.
void DeliverCloseRequests()
{
    using Queue = QWindowSystemInterfacePrivate;
    while (Queue::WindowSystemEvent* queued = Queue::peekWindowSystemEvent(Queue::Close)) {
        // Out of the queue (which deletes it) before it is handled.
        Queue::CloseEvent request(static_cast<Queue::CloseEvent*>(queued)->window);
        Queue::removeWindowSystemEvent(queued);
        QGuiApplicationPrivate::processWindowSystemEvent(&request);
    }
}

// Input held in the window system's queue is handed on only when the next
// event arrives, unless the event loop is woken.
void WakeEventLoop()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

} // namespace

Application::Application(Dialogs& dialogs) : dialogs_(&dialogs), handlerEnd_(std::make_unique<QTimer>())
{
    assert(!gInstance);
    gInstance = this;
    exeName_ = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    // Fires on the event loop's next turn; outside of a pump that turn
    // belongs to the main loop (or a dialog's), so the handler has returned.
    handlerEnd_->setInterval(0);
    QObject::connect(handlerEnd_.get(), &QTimer::timeout, [this] {
        if (pumpDepth_ == 0) HandlerEnded();
    });
}

Application::~Application()
{
    if (waitBusy_) QGuiApplication::restoreOverrideCursor();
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
        int& depth;
        ~Down() { --depth; }
    } down{pumpDepth_};
    if (longRuns_ > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!waitingSince_) {
        waitingSince_ = now;
        handlerEnd_->start();
    } else if (!waitBusy_ && now - *waitingSince_ > kBusyAfter) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        waitBusy_ = true;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DeliverCloseRequests();
}

void Application::HandlerEnded()
{
    handlerEnd_->stop();
    waitingSince_.reset();
    if (waitBusy_) {
        waitBusy_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    WakeEventLoop();
}

Application::LongRun::LongRun(Application& app) : app_(app)
{
    if (app_.longRuns_++ == 0) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

Application::LongRun::~LongRun()
{
    if (--app_.longRuns_ == 0) {
        QGuiApplication::restoreOverrideCursor();
        WakeEventLoop();
    }
}

std::string Application::Title() const
{
    // The file system's name, as a Latin-1 text of the program's own.
    return FromQ(QFileInfo(QFile::decodeName(exeName_.c_str())).completeBaseName());
}

void Application::ShowMessage(const std::string& text)
{
    dialogs_->MessageBox(text, Title(), MsgIcon::None, MsgButtons::Ok);
}

MsgResult Application::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                  MsgButtons buttons)
{
    return dialogs_->MessageBox(text, caption, icon, buttons);
}

void Application::ShowException(const std::string& message)
{
    dialogs_->MessageBox(message, Title(), MsgIcon::Error, MsgButtons::Ok);
}

bool FileDialog::Execute()
{
    auto chosen = Application::Instance().GetDialogs().RunFileDialog(
        FileDialogRequest{Kind, Filter, DefaultExt, FileName});
    if (!chosen) return false;
    // An open dialog insists on a file that exists, whatever was typed.
    if (Kind == FileDialogRequest::Kind::Open && !FileExists(*chosen)) return false;
    FileName = *chosen;
    return true;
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
