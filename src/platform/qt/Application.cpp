#include "platform/qt/Application.h"

#include "platform/core/Files.h"
#include "platform/qt/Latin1.h"

#include "platform/qt/InputHold.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <cassert>
#include <stdexcept>

namespace platform {

namespace {
Application* gInstance = nullptr;

// A handler that waits this long shows the busy cursor.
constexpr std::chrono::milliseconds kBusyAfter{500};

} // namespace

Application::Application(Dialogs& dialogs)
    : dialogs_(&dialogs), handlerEnd_(std::make_unique<QTimer>()),
      inputHold_(std::make_unique<InputHold>([this] {
          // A dialog's own event loop inside a wait takes its input.
          return pumpDepth_ > 0 && longRuns_ == 0 && QThread::currentThread()->loopLevel() == pumpLoopLevel_;
      }))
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
    const int outerLoopLevel = pumpLoopLevel_;
    pumpLoopLevel_ = QThread::currentThread()->loopLevel();
    struct Down {
        Application& app;
        int outerLoopLevel;
        ~Down()
        {
            --app.pumpDepth_;
            app.pumpLoopLevel_ = outerLoopLevel;
        }
    } down{*this, outerLoopLevel};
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
    // The user's input is held by inputHold_, the close box is not.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::HandlerEnded()
{
    handlerEnd_->stop();
    waitingSince_.reset();
    if (waitBusy_) {
        waitBusy_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    inputHold_->Release();
}

Application::LongRun::LongRun(Application& app) : app_(app)
{
    if (app_.longRuns_++ == 0) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

Application::LongRun::~LongRun()
{
    if (--app_.longRuns_ == 0) QGuiApplication::restoreOverrideCursor();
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
