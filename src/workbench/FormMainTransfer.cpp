// The whole installation at once: "Write Configuration to devices" and
// "Reset EnOcean configuration".

#include "workbench/EntryControls.h"
#include "workbench/UnitMain.h"

#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/ListControls.h"
#include "workbench/core/ControllerEntries.h"
#include "workbench/core/DevicePanel.h"
#include "workbench/core/Transfer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>

#include <chrono>
#include <thread>

using workbench::NumberedSection;
using platform::SelectItem;
using workbench::entries::SendConfigMessage;

using platform::App;

namespace {

// Pause after every clearing message, so the controller can store each one.
constexpr std::chrono::milliseconds ClearingPause{33};

} // namespace

// The model is read afresh before every command: "Load from File" may run
// inside a DALI wait and replace it.
void TFormMain::ToolButton6Click(QObject*)
{
    const int buttonEntries = ButtonEntryCount;
    const int timerEntries = TimerEntryCount;
    auto progress = [&](int step) {
        ProgressBar1->setValue(workbench::TransferProgress(step, buttonEntries, timerEntries));
    };

    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    EditCurrentRemoteId->setText(platform::ToQ(Config->ReadString("System", "RemoteId", "")));

    // A store command copies the DTR: it goes out only after its SetDTR did,
    // else it would store the previous device's value.
    auto storeValue = [this](int value, const std::string& storeCommand, int data, int address) {
        if (SendDaliCommand("SetDTR", value, 'b', 0, 0).FrameBytes.empty()) return;
        SendDaliCommand(storeCommand, data, 's', address, 0);
    };

    for (int a = 0; a < 64; ++a) {
        progress(a);
        const std::string section = workbench::DeviceSection(a);
        const QString text = platform::ToQ(platform::IntToStr(a));
        if (!Config->ReadBool(section, "present", false)) {
            for (int i = 0; i < ComboBoxDaliDevices->count();) {
                if (ComboBoxDaliDevices->itemText(i) == text)
                    platform::DeleteItem(ComboBoxDaliDevices, i);
                else
                    ++i;
            }
            continue;
        }
        if (ComboBoxDaliDevices->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            platform::AppendItem(ComboBoxDaliDevices, text);

        if (Config->ValueExists(section, "Group")) {
            const int target = workbench::TargetGroup(Config->ReadInteger(section, "Group", -1));
            for (int g = 0; g < 16; ++g)
                SendDaliCommand(g == target ? "AddTGroup" : "RemoveFGroup", g, 's', a, 0);
        }
        for (int s = 0; s < 16; ++s) {
            const std::string key = workbench::SceneKey(s);
            if (!Config->ValueExists(section, key)) continue;
            const int level = Config->ReadInteger(section, key, workbench::SceneNotUsed);
            if (level == workbench::SceneNotUsed)
                SendDaliCommand("RemFScene", s, 's', a, 0);
            else
                storeValue(level, "StDTRScene", s, a);
        }
        for (const workbench::DeviceSetting& setting : workbench::DeviceSettings())
            storeValue(Config->ReadInteger(section, setting.key, setting.modelDefault), setting.storeCommand,
                       0, a);
    }

    // The counts taken at the start bound the loops too: a preset run inside
    // a wait must not run entries the progress formula does not count.
    for (int e = 0; e < buttonEntries; ++e) {
        progress(64 + e);
        const std::string section = NumberedSection("Button", e);
        if (!Config->SectionExists(section)) continue;
        SelectItem(ComboBoxEintrag1, e);
        ComboBoxEintrag1Change(this); // shows the stored entry, as a user's pick does
        ButtonSendTasterClick(this);
    }

    for (int e = 0; e < timerEntries; ++e) {
        progress(64 + buttonEntries + e);
        const std::string section = NumberedSection("Timer", e);
        if (!Config->SectionExists(section)) continue;
        SelectItem(ComboBoxEintrag2, e);
        ComboBoxEintrag2Change(this);
        ButtonSendTimerClick(this);
    }

    ProgressBar1->setVisible(false);
    ProgressBar1->setValue(0);
}

void TFormMain::ResetEnOceanconfiguration1Click(QObject*)
{
    if (App().MessageBox(
            "IMPORTANT: This function clears all Buttons, Timers and Sensors on the device. Continue?",
            "Warning", platform::MsgIcon::Warning, platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return;
    // Claiming "Reset done" when nothing could reach a controller would
    // leave the installer believing it cleared.
    if (!PortOpen()) {
        App().ShowMessage("Port closed, nothing was reset");
        return;
    }
    if (CurrentRemoteId() == 0) {
        App().ShowMessage("no Remote selected");
        return;
    }

    // The pauses deliberately pump no messages.
    auto clear = [this](const dali::RadioPayload& payload) {
        SendConfigMessage(*this, payload);
        std::this_thread::sleep_for(ClearingPause);
    };
    for (int i = 0; i < ComboBoxEintrag1->count(); ++i)
        for (int k = 0; k < workbench::KeysPerButton; ++k)
            clear(workbench::ButtonEntryClearing(i, k));
    for (int j = 0; j < ComboBoxEintrag2->count(); ++j)
        clear(workbench::TimerEntryClearing(j));
    for (int j = 0; j < ComboBoxStartupTimerEntry->count(); ++j)
        clear(workbench::StartupTimerClearing(j));
    for (int s = 0; s < ComboBoxSensor->count(); ++s)
        clear(workbench::SensorClearing(s));

    // A stick lost on the way has been reported by the failed write; the
    // messages after it never left, so the run must not claim success.
    if (!PortOpen()) return;
    App().MessageBox("Reset done", "info", platform::MsgIcon::Information);
}
