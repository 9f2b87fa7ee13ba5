// The link to the stick: serial port, receive poll, decoder, radio telegrams,
// port scan, open and close, connect watchdog and the stick commands.

#include "workbench/Startup.h"
#include "workbench/UnitChangeID.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include "link/Esp3.h"
#include "link/PortScan.h"
#include "link/StickResponse.h"
#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>

std::array<uint8_t, 9> AnswerBuffer{};
uint8_t AnswerReceived = 0;
uint32_t SendCounter = 0;

using platform::App;

namespace {

std::vector<std::string> ListLines(const QListWidget* list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(platform::FromQ(list->item(i)->text()));
    return lines;
}

// The index beside the list, made anew should other code have added or
// removed lines, or rewritten the line found (one pass over the list, once).
const enocean::KnownIdIndex& IndexOf(const QListWidget* list, enocean::KnownIdIndex& index,
                                     const std::string& key)
{
    bool current = index.Rows() == list->count();
    if (current) {
        const int row = index.Find(key);
        current = row < 0 || index.Key(platform::FromQ(list->item(row)->text())) == key;
    }
    if (!current) index.Assign(ListLines(list));
    return index;
}

// Selecting from code raises no click: the click handlers run for the user only.
void ApplyListUpdate(QListWidget* list, enocean::KnownIdIndex& index, const enocean::ListUpdate& update)
{
    if (update.replaceIndex >= 0) list->item(update.replaceIndex)->setText(platform::ToQ(update.text));
    if (update.append) {
        list->addItem(platform::ToQ(update.text));
        index.Append(update.text);
    }
    if (update.selectIndex >= 0) list->setCurrentRow(update.selectIndex);
}

} // namespace

// --- serial port ---

int TFormMain::OpenComPort(int portNumber)
{
    const std::string device = ComDevicePath(portNumber);
    if (device.empty() || !PortHandle.Open(device)) return 0;
    const int handle = PortHandle.Handle();

    if (!PortHandle.ReadLineSettings()) {
        App().ShowMessage("error con com port A " + GetLastErrorText());
        if (PortHandle.Handle() != handle) return 0;
    }
    if (!PortHandle.WriteLineSettings()) {
        App().ShowMessage("error con com port B " + GetLastErrorText());
        if (PortHandle.Handle() != handle) return 0;
    }
    SetReadTimeout(PortReadTimeout);
    FlushInput();
    PortHandle.ClearRtsSetDtr();
    return handle;
}

std::string TFormMain::GetLastErrorText()
{
    const int code = PortHandle.LastError();
    if (code == 0) return "";
    ClosePort();
    return platform::ErrorMessageText(code);
}

void TFormMain::SetReadTimeout(uint32_t milliseconds)
{
    PortHandle.SetReadTimeout(milliseconds);
}

int TFormMain::ReadPort(uint32_t waitMs, uint8_t* dest, uint32_t length, uint32_t& received)
{
    received = 0;
    if (!PortHandle.IsOpen()) return platform::SerialError;
    std::size_t count = 0;
    ++portReads_;
    const int status = PortHandle.Read(waitMs, std::span<uint8_t>(dest, length), count);
    received = static_cast<uint32_t>(count);
    if (status == platform::SerialError && platform::DeviceGone(PortHandle.LastError())) {
        // A pulled stick: closed as a failed write closes it, not left looking open.
        const int code = PortHandle.LastError();
        ClosePort();
        App().MessageBox(platform::ErrorMessageText(code), "Fehler", platform::MsgIcon::Error);
    }
    return status;
}

int TFormMain::WritePort(const uint8_t* bytes, uint32_t length)
{
    if (!PortHandle.IsOpen()) return platform::SerialError;
    const int status = PortHandle.Write(std::span<const uint8_t>(bytes, length));
    if (status != platform::SerialDone) {
        const int code = PortHandle.LastError();
        if (code != 0) {
            // The port is closed before the box, so the timers see it closed meanwhile.
            ClosePort();
            App().MessageBox(platform::ErrorMessageText(code), "Fehler", platform::MsgIcon::Error);
        }
    }
    return status;
}

void TFormMain::FlushInput()
{
    PortHandle.FlushInput();
}

void TFormMain::ClosePort()
{
    StatusBar1->SetPanelText(0, "Port closed");
    StatusBar1->SetPanelText(1, "");
    StickOwnId = 0;
    if (PortHandle.IsOpen()) PortHandle.Close();
}

// --- radio packets out ---

void TFormMain::SendRadioTelegram(uint8_t length, const uint8_t* payload, uint32_t destinationId)
{
    const std::vector<uint8_t> packet =
        enocean::BuildRadioPacket(std::span<const uint8_t>(payload, length), destinationId);
    FormDebugWindow->AddCommunicationLine(enocean::SendingDebugLine(packet));
    WritePort(packet);
}

// --- receive poll and decoder ---

void TFormMain::Timer1Timer(QObject* Sender)
{
    if (!PortHandle.IsOpen()) return;
    // A tick inside the pump of a DALI send that polls the port itself: that
    // send reads and handles whatever arrives, so a read here would only find
    // nothing and hold the send for the first-byte wait. A box opened inside
    // the send runs a loop of its own, in which the ticks read as usual.
    if (Sender == Timer1 && OwnPollLoopLevel == QThread::currentThread()->loopLevel()) return;
    const uint32_t received = ReadIntoRing(Polling.firstByteWaitMs);
    if (!PortHandle.IsOpen()) return; // the read found the device gone
    // Packets left behind an answer are decoded now even when nothing new came.
    if (received == 0 && !RxDecodeDeferred) return;
    ProcessReceivedPacket();
}

uint32_t TFormMain::ReadIntoRing(uint32_t waitMs)
{
    // Never more than the ring can take: the rest waits with the driver.
    std::array<uint8_t, 256> chunk{};
    const uint32_t room = static_cast<uint32_t>(std::min<int>(256, RxBuffer.Free()));
    uint32_t received = 0;
    if (room > 0) ReadPort(waitMs, chunk.data(), room, received);
    if (received == 0) return 0;
    const std::span<const uint8_t> bytes(chunk.data(), received);
    for (uint8_t b : bytes)
        RxBuffer.RxPut(b);
    FormDebugWindow->AddCommunicationLine(enocean::ReceivedChunkDebugLine(bytes));
    return received;
}

void TFormMain::FlushBeforeAttempt()
{
    // Everything received until now came before the packet about to go out.
    // Push-button presses, announcements and the stick's responses among it
    // are dispatched as the receive poll would; answers are to earlier sends
    // (a late one, or a repeated one) and are dropped, those still in the
    // ring as well as those in the port, also the rest of one that is still
    // arriving.
    AnswerReceived = 0;
    // Read until the stick has been quiet for a moment, as a flush of the
    // port does, so that an answer just arriving is among what is dropped.
    constexpr uint32_t QuietMs = 10;
    constexpr int MaxReads = 8;
    for (int read = 0; read < MaxReads; ++read) {
        const uint32_t received = ReadIntoRing(QuietMs);
        if (!PortHandle.IsOpen()) return;
        RxStaleEnd = RxBuffer.Position() + RxBuffer.RxAvailable();
        ProcessReceivedPacket();
        if (received == 0 || !PortHandle.IsOpen()) return;
    }
    // A stick that keeps sending: what it sends beyond that is dropped unread.
    FlushInput();
}

void TFormMain::ProcessReceivedPacket()
{
    // Every complete packet the ring holds, so that an answer that came in
    // the same chunk as an acknowledgement is not left for the next poll;
    // but no further than an answer, which must be judged before a later
    // answer-shaped telegram overwrites it. The rest waits for the next poll.
    // A raised answer that a waiting send has not judged yet stays as it is:
    // the timer's poll can run inside that send's message pump, before the judging.
    if (AnswerReceived == 1 && DaliWaitDepth > 0) {
        RxDecodeDeferred = RxBuffer.RxAvailable() > 0;
        return;
    }
    RxDecodeDeferred = false;
    while (const auto packet = enocean::NextPacket(RxBuffer)) {
        if (packet->type == enocean::PacketRadio) {
            AnswerRaised = false;
            HandleRadioTelegram(RxBuffer, *packet);
            RxBuffer.RxConsume(packet->length);
            if (AnswerRaised) {
                RxDecodeDeferred = RxBuffer.RxAvailable() > 0;
                return;
            }
            continue;
        }
        if (packet->type != enocean::PacketResponse) {
            RxBuffer.RxConsume(packet->length);
            continue;
        }
        const enocean::StickResponse response =
            enocean::ClassifyStickResponse(RxBuffer, *packet, StickOwnId, BaseIdChangePending != 0);
        // Consumed before anything is shown: a box lets the timers poll again.
        RxBuffer.RxConsume(packet->length);
        switch (response.kind) {
        case enocean::ResponseKind::VersionAnswer:
            StickOwnId = response.chipId;
            StatusBar1->SetPanelText(1, response.text);
            ButtonLoadR58SettingsClick(this);
            break;
        case enocean::ResponseKind::BaseIdResult:
            BaseIdChangePending = 0;
            App().MessageBox(response.text, "Info", platform::MsgIcon::Information);
            break;
        case enocean::ResponseKind::Ok:
            StatusBar1->SetPanelText(2, response.text);
            break;
        case enocean::ResponseKind::Ignored:
            break;
        }
        // A poll run inside a box shown above stopped behind an answer: so does this one.
        if (RxDecodeDeferred) return;
    }
}

void TFormMain::HandleRadioTelegram(const enocean::RxRing& ring, const enocean::PacketInfo& packet)
{
    const enocean::RadioTelegram telegram =
        enocean::ClassifyRadioTelegram(ring, packet, StickOwnId, CurrentRemoteId());
    if (telegram.kind == enocean::TelegramKind::Ignored) return;
    // A repeater's copy of a telegram heard already is no telegram of its
    // own: neither an answer, nor a signal, nor a line.
    if (RepeatedTelegrams.IsCopy(telegram.senderId,
                                 std::span<const uint8_t>(telegram.content.data(), telegram.contentLength),
                                 telegram.repeaterCount, enocean::RepeaterCopies::Clock::now()))
        return;
    const bool beforeThisSend = &ring == &RxBuffer && ring.Position() < RxStaleEnd;
    if (telegram.kind == enocean::TelegramKind::Answer && beforeThisSend) return;
    if (telegram.controllerSignal) ProgressBar2->setValue(*telegram.controllerSignal);
    if (telegram.buttonSignal) ProgressBar3->setValue(*telegram.buttonSignal);

    switch (telegram.kind) {
    case enocean::TelegramKind::Answer:
        AnswerBuffer = telegram.answer;
        if (telegram.answerCrcOk) AnswerReceived = 1;
        AnswerRaised = telegram.answerCrcOk;
        break;
    case enocean::TelegramKind::Announcement:
        ApplyListUpdate(
            ListBoxKnownRemotes, KnownRemotesIndex,
            enocean::AnnouncementListUpdate(IndexOf(ListBoxKnownRemotes, KnownRemotesIndex, telegram.idText),
                                            telegram.idText));
        break;
    case enocean::TelegramKind::PushButton:
        FormDebugWindow->AddCommunicationLine(telegram.debugLine, false);
        ApplyListUpdate(ListBoxKnownButtons, KnownButtonsIndex,
                        enocean::ButtonListUpdate(
                            IndexOf(ListBoxKnownButtons, KnownButtonsIndex, telegram.idText), telegram));
        break;
    case enocean::TelegramKind::Controller:
    case enocean::TelegramKind::Ignored:
        break;
    }
}

// --- port scan, open and close, watchdog ---

void TFormMain::ToolButton4Click(QObject*)
{
    ComboBoxComPort->clear();
    const enocean::PortScanResult scan = enocean::ScanPorts(EnumeratePorts());
    for (const std::string& item : scan.items) ComboBoxComPort->addItem(platform::ToQ(item));
    ComboBoxComPort->setCurrentIndex(scan.preselection);
}

void TFormMain::ToolButton1Click(QObject*)
{
    if (PortHandle.IsOpen()) {
        GroupBoxDevice->setVisible(false);
        GroupBoxRemoteDevices->setVisible(false);
        for (QPushButton* button : {Button4, Button5, Button8}) button->setEnabled(false);
        ClosePort();
        return;
    }
    if (ComboBoxComPort->currentIndex() < 0) return;
    const int portNumber = enocean::PortNumberOfItem(platform::FromQ(ComboBoxComPort->currentText()));
    Tag = portNumber;
    Timer2Tag = 0;
    OpenComPort(Tag);
    if (PortHandle.IsOpen()) {
        StatusBar1->SetPanelText(0, enocean::PortOpenedText(Tag));
        GroupBoxRemoteDevices->setVisible(true);
        WritePort(enocean::ReadVersionCommand());
    } else {
        App().ShowMessage("ERROR: Could not connect to EnOcean-Stick. Maybe in use?");
    }
}

void TFormMain::Timer2Timer(QObject*)
{
    if (!enocean::WatchdogTick(Timer2Tag, PortHandle.IsOpen(), StickOwnId)) return;
    ToolButton1Click(this);
    const int selected = ComboBoxComPort->currentIndex();
    if (selected < 0) return;
    ComboBoxComPort->removeItem(selected);
    ComboBoxComPort->setCurrentIndex(ComboBoxComPort->count() > 0 ? 0 : -1);
}

// --- stick commands ---

void TFormMain::ChangeID1Click(QObject*)
{
    App().MessageBox(enocean::ChangeIdWarningText, "Warning", platform::MsgIcon::Warning);
    TFormChangeId& dialog = ChangeIdWindow();
    dialog.Label2->setText(platform::ToQ(enocean::CurrentBaseIdText(StickOwnId)));
    dialog.exec();

    const enocean::NewBaseId newId = enocean::CheckNewBaseId(platform::FromQ(dialog.Edit1->text()));
    if (newId.check == enocean::BaseIdCheck::NoChange) {
        App().MessageBox("No Change", "Info", platform::MsgIcon::Information);
        return;
    }
    if (newId.check == enocean::BaseIdCheck::OutOfRange) {
        App().MessageBox("No Change, ID out of range", "Info", platform::MsgIcon::Error);
        return;
    }
    if (App().MessageBox(enocean::ChangeIdQuestionText(newId.id), "Question", platform::MsgIcon::Question,
                         platform::MsgButtons::YesNo) != platform::MsgResult::Yes) {
        App().MessageBox("No Change", "Info", platform::MsgIcon::Information);
        return;
    }
    // Awaited only when the command really went out, so that a later
    // acknowledgement is not taken for the base-ID result.
    if (WritePort(enocean::WriteBaseIdCommand(newId.id)) == platform::SerialDone) BaseIdChangePending = 1;
}

void TFormMain::ResetInterface1Click(QObject*)
{
    WritePort(enocean::ResetCommand());
}
