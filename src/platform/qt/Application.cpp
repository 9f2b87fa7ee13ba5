#include "platform/qt/Application.h"

#include "platform/core/Files.h"
#include "platform/qt/Latin1.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cassert>
#include <stdexcept>

namespace platform {

namespace {
Application* gInstance = nullptr;
}

Application::Application(Dialogs& dialogs) : dialogs_(&dialogs)
{
    assert(!gInstance);
    gInstance = this;
    exeName_ = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

Application::~Application()
{
    gInstance = nullptr;
}

Application& Application::Instance()
{
    if (!gInstance) throw std::logic_error("no application object");
    return *gInstance;
}

void Application::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
