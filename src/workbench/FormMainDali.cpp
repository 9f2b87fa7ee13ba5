// The DALI command layer in the window: the catalogue, sending a command to
// the selected controller and waiting for its answer, the frame bytes of the
// address and command lists, the test function and the system reset.

#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include "dali/FrameText.h"
#include "dali/ResetSequence.h"
#include "link/Esp3.h"
#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>

#include <chrono>
#include <thread>

using platform::App;

namespace {

std::string ItemText(const QComboBox* list)
{
    return list->currentIndex() < 0 ? std::string() : platform::FromQ(list->currentText());
}

} // namespace

int TFormMain::LoadDaliCommandCatalogue()
{
    DaliCommandList = dali::LoadDaliCommandCatalogue([](const std::string& text) { App().ShowMessage(text); });
    return 0;
}

const dali::DaliCMDListItem* TFormMain::CommandCatalogue()
{
    if (!catalogueLoaded_) {
        catalogueLoaded_ = true;
        // A catalogue that cannot be read ends the program, as it did when it
        // was loaded with the window; it is shown first.
        const auto end = [this](const std::string& message) {
            App().ShowException(message);
            close();
        };
        try {
            LoadDaliCommandCatalogue();
        } catch (const std::exception& e) {
            end(e.what());
        } catch (...) {
            end("");
        }
    }
    return DaliCommandList.get();
}

dali::DaliCMDFrame TFormMain::FindDaliCommand(const std::string& name)
{
    return dali::FindDaliCommand(CommandCatalogue(), name);
}

dali::DaliSendFrame TFormMain::SendDaliCommand(const std::string& cmd, int32_t data, char mode, int32_t addr,
                                               uint8_t flag)
{
    dali::DaliFrameBuild build = dali::BuildDaliFrame(CommandCatalogue(), cmd, data, mode, addr);
    if (build.error) {
        ShowRefusal(build.error->text);
        return build.frame;
    }
    TransmitDaliFrame(build.frame, flag);
    return build.frame;
}

void TFormMain::ShowRefusal(const std::string& text)
{
    if (RepeatedInRun(text)) return;
    App().MessageBox(text, dali::DaliErrorCaption, platform::MsgIcon::None);
}

TFormMain::DtrStore TFormMain::SendThroughDtr(int32_t value, const std::string& storeCommand, int32_t data,
                                              char mode, int32_t addr)
{
    DtrStore sent{SendDaliCommand("SetDTR", value, 'b', 0, 0), std::nullopt};
    if (sent.setDtr.Answered) sent.store = SendDaliCommand(storeCommand, data, mode, addr, 0);
    return sent;
}

void TFormMain::TransmitDaliFrame(dali::DaliSendFrame& frame, uint8_t)
{
    if (App().Terminated() || !PortHandle.IsOpen()) return;

    // From here to its end the send reads the port itself: the receive
    // timer's ticks inside its pumps leave the port alone (see Timer1Timer).
    struct OwnPolls {
        int& level;
        int outer;
        ~OwnPolls() { level = outer; }
    } ownPolls{OwnPollLoopLevel, OwnPollLoopLevel};
    OwnPollLoopLevel = QThread::currentThread()->loopLevel();

    StatusBar1->SetPanelText(2, dali::DaliSendingText(frame));
    FormDebugWindow->AddCommunicationLine(dali::DaliSendingText(frame), false);
    App().ProcessMessages();

    const dali::RadioPayload payload = dali::DaliCommandMessage(frame);
    const uint32_t destination = CurrentRemoteId();
    if (destination == 0) {
        StatusBar1->SetPanelText(2, dali::DaliNoRemoteText);
        return;
    }
    const std::vector<uint8_t> packet = enocean::BuildRadioPacket(payload, destination);

    AnswerReceived = 0;
    ++DaliWaitDepth;
    struct WaitEnd {
        int& depth;
        ~WaitEnd() { --depth; }
    } waitEnd{DaliWaitDepth};
    bool answered = false;
    // A port closed meanwhile (a pulled stick) ends the attempts: nothing more
    // can reach the controller. So does the window's close box: the program
    // ends without waiting for the answer.
    const auto goesOn = [this] { return PortHandle.IsOpen() && !App().Terminated(); };
    for (int attempt = 0; attempt < 5 && !answered && goesOn(); ++attempt) {
        App().ProcessMessages();
        FlushBeforeAttempt();
        App().ProcessMessages();
        if (!goesOn()) break;
        ++SendCounter;
        FormDebugWindow->AddCommunicationLine(dali::DaliAttemptLine(SendCounter, packet), false);
        FormDebugWindow->ScrollLastLineToTop();
        WritePort(packet);

        for (int poll = 0; poll < 10; ++poll) {
            Timer1Timer(this);
            StatusBar1->SetPanelText(2, dali::DaliWaitingText);
            App().ProcessMessages();
            if (AnswerReceived == 1) {
                AnswerReceived = 0;
                // An answer to another frame, or a copy of an earlier answer
                // passed on twice, is no answer to this one: poll on.
                if (dali::TakeDaliAnswer(frame, dali::JudgeDaliAnswer(AnswerBuffer, frame, payload))) {
                    answered = true;
                    break;
                }
                continue;
            }
            App().ProcessMessages();
            if (!goesOn()) break;
            std::this_thread::sleep_for(Polling.pauseAfterEmpty);
        }
    }
    if (!answered) FormDebugWindow->AddCommunicationLine(dali::DaliErrorLine, false);
    StatusBar1->SetPanelText(2, dali::DaliDoneText);
    App().ProcessMessages();
}

void TFormMain::DaliFrameFromText(uint8_t& addressByte, uint8_t& commandByte, const std::string& addressText,
                                  const std::string& commandText)
{
    dali::DaliFrameFromText(addressByte, commandByte, addressText, commandText);
}

void TFormMain::ComboBoxAddrChange(QObject*)
{
    uint8_t addressByte = 0;
    uint8_t commandByte = 0;
    DaliFrameFromText(addressByte, commandByte, ItemText(ComboBoxAddr), ItemText(ComboBoxCmd));
    Edit4->setText(platform::ToQ(dali::FrameByteText(addressByte)));
    Edit2->setText(platform::ToQ(dali::FrameByteText(commandByte)));
}

void TFormMain::ButtonTestButtonfunktionClick(QObject*)
{
    dali::DaliSendFrame frame =
        dali::TestFunctionFrame(platform::FromQ(Edit4->text()), platform::FromQ(Edit2->text()));
    TransmitDaliFrame(frame, 1);
}

void TFormMain::PlayResetSequence(std::span<const dali::DaliResetStep> steps)
{
    for (const dali::DaliResetStep& step : steps) {
        SendDaliCommand(step.cmd, step.data, dali::DaliResetMode, dali::DaliResetAddr, dali::DaliResetFlag);
        // A fixed pause that deliberately does not pump messages.
        if (step.pauseAfter.count() > 0) std::this_thread::sleep_for(step.pauseAfter);
    }
}

void TFormMain::ToolButton7Click(QObject*)
{
    PlayResetSequence(dali::DaliDeviceResetSequence());
}
