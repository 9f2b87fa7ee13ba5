// "Save to File" and "Load from File": the configuration model and its file.

#include "workbench/UnitMain.h"

#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/ListControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>

#include <string>
#include <utility>

namespace {

// A file that another program holds locked is waited for with the window
// painting (and the busy cursor showing once the wait is felt); closing the
// window gives up the wait.
platform::LockWait WindowLockWait()
{
    return {.pause = [](std::chrono::milliseconds length) {
        platform::App().Pause(length);
        return !platform::App().Terminated();
    }};
}

} // namespace

void TFormMain::ToolButton2Click(QObject*)
{
    if (!SaveDialog1.Execute()) return;
    Config->WriteString("System", "RemoteId", platform::FromQ(EditCurrentRemoteId->text()));
    // A save that fails leaves the model on the file it belonged to, so that
    // the next save does not go to a file that never received it.
    std::string previousFile = Config->FileName();
    Config->Rename(SaveDialog1.FileName, false);
    try {
        Config->UpdateFile(WindowLockWait());
    } catch (...) {
        Config->Rename(std::move(previousFile), false);
        throw;
    }
}

void TFormMain::ToolButton5Click(QObject*)
{
    if (!OpenDialog1.Execute()) return;
    Config->Rename(OpenDialog1.FileName, true, WindowLockWait());

    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    EditCurrentRemoteId->setText(platform::ToQ(Config->ReadString("System", "RemoteId", "")));

    for (int a = 0; a < 64; ++a) {
        ProgressBar1->setValue(a * 100 / 64);
        const QString t = platform::ToQ(platform::IntToStr(a));
        if (Config->ReadBool("Device" + platform::IntToStr(a), "present", false)) {
            if (ComboBoxDaliDevices->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                platform::AppendItem(ComboBoxDaliDevices, t);
        } else {
            for (int i = 0; i < ComboBoxDaliDevices->count();) {
                if (ComboBoxDaliDevices->itemText(i) == t)
                    platform::DeleteItem(ComboBoxDaliDevices, i);
                else
                    ++i;
            }
        }
    }

    ProgressBar1->setVisible(false);
    ProgressBar1->setValue(0);
}
