// The whole installation at once: "Write Configuration to devices" and
// "Reset EnOcean configuration".

#include "workbench/EntryControls.h"
#include "workbench/FormMainLongRun.h"
#include "workbench/UnitDebugWindow.h"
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
#include <utility>

using workbench::NumberedSection;
using platform::SelectItem;
using workbench::entries::SendConfigMessage;

using platform::App;

namespace {

// Pause after every clearing message, so the controller can store each one.
constexpr std::chrono::milliseconds ClearingPause{33};

// How a run of "Write Configuration to devices" is going.
struct TransferRun {
    workbench::TransferShortfall shortfall;
    workbench::SilenceWatch silence;
    bool stopped = false;  // the user chose to stop
    bool portLost = false; // the port closed during the run
    // Closing the window ends the run too: the user's way to stop it.
    bool Ended() const { return stopped || portLost || App().Terminated(); }
};

} // namespace

bool TFormMain::RepeatedInRun(const std::string& text)
{
    // A long run may meet the same refusal for every device or entry: one
    // box each, the repeats in the traffic list. A command of another depth
    // (not the run's own) shows its own.
    if (!OnceRefusals || OnceRefusals->depth != DaliWaitDepth || OnceRefusals->shown.insert(text).second)
        return false;
    FormDebugWindow->AddCommunicationLine(text);
    return true;
}

// The window's commands are disabled for the run's length, so the model it
// writes stays the one loaded when it was started.
void TFormMain::ToolButton6Click(QObject*)
{
    const LongRun longRun(*this);
    const int buttonEntries = ButtonEntryCount;
    const int timerEntries = TimerEntryCount;
    auto progress = [&](int step) {
        ProgressBar1->setValue(workbench::TransferProgress(step, buttonEntries, timerEntries));
    };

    // With the port closed or without a controller no command reaches the
    // installation: the run would only end in a count of commands that were
    // never sent. The run writes to the controller the file names, not to
    // the one the ID field shows.
    if (!PortOpen()) {
        App().ShowMessage("Port closed, nothing was written");
        return;
    }
    const std::string remote = Config->ReadString("System", "RemoteId", "");
    if (platform::StrToIntDef(remote, 0) == 0) {
        App().ShowMessage("The configuration names no controller, nothing was written");
        return;
    }

    TransferRun run;
    RefusalsShownOnce refusals{DaliWaitDepth, {}};
    RefusalsShownOnce* const outerRefusals = std::exchange(OnceRefusals, &refusals);
    struct RefusalsEnd {
        TFormMain& form;
        RefusalsShownOnce* outer;
        ~RefusalsEnd() { form.OnceRefusals = outer; }
    } refusalsEnd{*this, outerRefusals};

    // Every command is judged by its answer: a controller fallen silent
    // would otherwise cost the user an hour of a run that ends as if it
    // had succeeded.
    auto judge = [&](const dali::DaliSendFrame& frame) {
        if (!PortOpen()) {
            run.portLost = true;
            return;
        }
        if (frame.Answered) {
            run.silence.Answered();
            return;
        }
        // A refused command never went out and says nothing about the controller.
        if (frame.FrameBytes.empty()) {
            ++run.shortfall.refused;
            return;
        }
        ++run.shortfall.unanswered;
        if (App().Terminated() || !run.silence.Unanswered()) return;
        run.stopped = App().MessageBox("No answer from the DALI controller. Stop writing the configuration?",
                                       "Warning", platform::MsgIcon::Warning,
                                       platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
    };
    auto send = [&](const std::string& command, int data, int address) {
        if (!run.Ended()) judge(SendDaliCommand(command, data, 's', address, 0));
    };
    auto storeValue = [&](int value, const std::string& storeCommand, int data, int address) {
        if (run.Ended()) return;
        const DtrStore sent = SendThroughDtr(value, storeCommand, data, 's', address);
        judge(sent.setDtr);
        if (sent.store) judge(*sent.store);
    };

    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    EditCurrentRemoteId->setText(platform::ToQ(remote));

    for (int a = 0; a < 64 && !run.Ended(); ++a) {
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
                send(g == target ? "AddTGroup" : "RemoveFGroup", g, a);
        }
        for (int s = 0; s < 16; ++s) {
            const std::string key = workbench::SceneKey(s);
            if (!Config->ValueExists(section, key)) continue;
            const int level = Config->ReadInteger(section, key, workbench::SceneNotUsed);
            if (level == workbench::SceneNotUsed)
                send("RemFScene", s, a);
            else
                storeValue(level, "StDTRScene", s, a);
        }
        for (const workbench::DeviceSetting& setting : workbench::DeviceSettings())
            storeValue(Config->ReadInteger(section, setting.key, setting.modelDefault), setting.storeCommand,
                       0, a);
    }

    // The counts taken at the start bound the loops too: a preset run inside
    // a wait must not run entries the progress formula does not count.
    for (int e = 0; e < buttonEntries && !run.Ended(); ++e) {
        progress(64 + e);
        const std::string section = NumberedSection("Button", e);
        if (!Config->SectionExists(section)) continue;
        SelectItem(ComboBoxEintrag1, e);
        ComboBoxEintrag1Change(this); // shows the stored entry, as a user's pick does
        if (!SendButtonEntry()) ++run.shortfall.entriesNotWritten;
        run.portLost = !PortOpen();
    }

    for (int e = 0; e < timerEntries && !run.Ended(); ++e) {
        progress(64 + buttonEntries + e);
        const std::string section = NumberedSection("Timer", e);
        if (!Config->SectionExists(section)) continue;
        SelectItem(ComboBoxEintrag2, e);
        ComboBoxEintrag2Change(this);
        if (!SendTimerEntry()) ++run.shortfall.entriesNotWritten;
        run.portLost = !PortOpen();
    }

    ProgressBar1->setVisible(false);
    ProgressBar1->setValue(0);

    if (App().Terminated()) return;
    if (!PortOpen())
        App().ShowMessage("Configuration not completely written: port closed");
    else if (const std::string text = workbench::IncompleteTransferText(run.shortfall); !text.empty())
        App().ShowMessage(text);
}

void TFormMain::ResetEnOceanconfiguration1Click(QObject*)
{
    const LongRun longRun(*this);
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
    // Before the controller preset the entry lists are empty and nothing
    // of the entries would be cleared.
    if (ComboBoxEintrag1->count() == 0 || ComboBoxEintrag2->count() == 0 ||
        ComboBoxStartupTimerEntry->count() == 0) {
        App().ShowMessage("Entry lists not loaded, nothing was reset");
        return;
    }
    // The sensor slots known are those listed, none until a sensor search.
    const int sensors = ComboBoxSensor->count();

    // The pauses take events, so the window repaints and its close ends the
    // run; nothing more is sent once it is closed.
    auto clear = [this](const dali::RadioPayload& payload) {
        if (App().Terminated()) return;
        SendConfigMessage(*this, payload);
        App().Pause(ClearingPause);
    };
    for (int i = 0; i < ComboBoxEintrag1->count(); ++i)
        for (int k = 0; k < workbench::KeysPerButton; ++k)
            clear(workbench::ButtonEntryClearing(i, k));
    for (int j = 0; j < ComboBoxEintrag2->count(); ++j)
        clear(workbench::TimerEntryClearing(j));
    for (int j = 0; j < ComboBoxStartupTimerEntry->count(); ++j)
        clear(workbench::StartupTimerClearing(j));
    for (int s = 0; s < sensors; ++s)
        clear(workbench::SensorClearing(s));

    // A stick lost on the way has been reported by the failed write; the
    // messages after it never left, so the run must not claim success.
    if (!PortOpen()) return;
    App().MessageBox(sensors > 0 ? "Reset done" : "Reset done, sensors not cleared (no sensor listed)",
                     "info", platform::MsgIcon::Information);
}
