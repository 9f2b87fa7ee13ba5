// The link to the stick, end to end: the real window and serial code against
// the simulated stick and controller on a pseudo-terminal.

#include "SimFixture.h"

#include "link/Esp3.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

class Link : public SimTest {};

// A DALI query the controller answers: QActualLevel to short address 3.
std::vector<uint8_t> QueryPayload()
{
    return Bytes({0x00, 0x30, 0xA8, 0xA0, 0x07, 0x00, 0x00, 0x00, 0x00});
}

} // namespace

TEST_F(Link, OpenSendsReadVersionAndShowsTheSticksId)
{
    installation.With([](sim::Model& model) { model.stick.chipId = 0x0184A23F; });
    StartAndOpen();
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port 42 opened");
    EXPECT_TRUE(main->GroupBoxRemoteDevices->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(1) == "Own ID 0x0184A23F"; }, 3000));
    const auto frames = FramesFromProgram();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bytes({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09}));

    // The received chunk is logged: count, "0x", two blanks, the bytes.
    const QString first = debug->ListBoxEnOceanCommunication->item(0)->text();
    EXPECT_TRUE(first.startsWith("40 0x  55 00 21 00 02")) << first.toStdString();

    // Connected: the watchdog leaves the port open.
    Pump(2500);
    EXPECT_TRUE(main->PortOpen());

    // The open command closes it again.
    main->ToolButton1->click();
    EXPECT_FALSE(main->PortOpen());
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    EXPECT_EQ(main->StatusBar1->PanelText(1), "");
    EXPECT_FALSE(main->GroupBoxRemoteDevices->isVisible());
    EXPECT_EQ(main->OwnId(), 0u);
}

TEST_F(Link, SilentStickIsClosedByTheWatchdogAndItsPortLeavesTheList)
{
    platform::DeviceProperties other;
    other.friendlyName = "Communications Port (COM1)";
    ports.insert(ports.begin(), other);
    installation.With([](sim::Model& model) { model.faults.silent = true; });
    StartTool();
    ASSERT_EQ(main->ComboBoxComPort->count(), 2);
    ASSERT_EQ(main->ComboBoxComPort->currentText(), "COM42");

    QElapsedTimer clock;
    clock.start();
    main->OpenClosePort1->trigger();
    ASSERT_TRUE(main->PortOpen());
    ASSERT_TRUE(PumpUntil([&] { return !main->PortOpen(); }, 5000));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LE(clock.elapsed(), 3500);
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    ASSERT_EQ(main->ComboBoxComPort->count(), 1);
    EXPECT_EQ(main->ComboBoxComPort->currentText(), "COM1");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Link, APortThatCannotBeOpenedIsReported)
{
    comPaths[StickPort] = TempPath("no-such-device");
    StartTool();
    main->ToolButton1->click();
    EXPECT_FALSE(main->PortOpen());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "ERROR: Could not connect to EnOcean-Stick. Maybe in use?");
    EXPECT_EQ(dialogs.boxes[0].caption, "wireless-config");
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
}

TEST_F(Link, StickThatVanishesGivesTheErrorBoxAndAClosedPort)
{
    StartAndConnect();
    installation.Vanish();
    main->ResetInterface1->trigger();
    EXPECT_FALSE(main->PortOpen());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("Fehlernachricht: failed with error ", 0), 0u) << dialogs.boxes[0].text;
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    EXPECT_EQ(main->OwnId(), 0u);
    // A second write returns silently.
    EXPECT_EQ(main->WritePort(enocean::ResetCommand()), 2);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(Link, StickPulledWhileIdleIsClosedByTheNextPoll)
{
    StartAndConnect();
    installation.Vanish();
    ASSERT_TRUE(PumpUntil([&] { return !main->PortOpen(); }, 1000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "Fehlernachricht: failed with error 5: Input/output error\n");
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    EXPECT_EQ(main->StatusBar1->PanelText(1), "");
    EXPECT_EQ(main->OwnId(), 0u);
    Pump(300);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(Link, ResetInterfaceWritesTheCommandAndTheAcknowledgementShowsOk)
{
    StartAndConnect();
    main->ResetInterface1->trigger();
    ASSERT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
    const auto frames = FramesFromProgram();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], Bytes({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

struct BaseIdCase {
    const char* typed;
    bool confirm;
    std::vector<uint8_t> written;  // empty: nothing written
    const char* lastBox;
};

class ChangeId : public SimTest, public ::testing::WithParamInterface<BaseIdCase> {};

TEST_P(ChangeId, RangeCheckConfirmationAndResult)
{
    const BaseIdCase& c = GetParam();
    StartAndConnect();
    dialogs.answers = {platform::MsgResult::Ok};
    if (c.confirm) dialogs.answers.push_back(platform::MsgResult::Yes);
    AnswerChangeIdDialog(c.typed, true);
    main->ChangeID1->trigger();
    EXPECT_EQ(changeId->Label2->text(), "current base ID = 0x0184A23F");
    ASSERT_GE(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");

    if (c.written.empty()) {
        EXPECT_EQ(dialogs.boxes.back().text, c.lastBox);
        Pump(300);
        EXPECT_EQ(PacketsFromProgram(), 1u);  // only the read-version command
        EXPECT_FALSE(main->BaseIdChangeAwaited());
        return;
    }
    ASSERT_TRUE(PumpUntil([&] { return PacketsFromProgram() == 2; }, 2000));
    EXPECT_EQ(FramesFromProgram()[1], c.written);
    ASSERT_TRUE(PumpUntil([&] { return dialogs.boxes.back().caption == "Info"; }, 2000));
    EXPECT_EQ(dialogs.boxes.back().text, c.lastBox);
    EXPECT_EQ(dialogs.boxes.back().icon, platform::MsgIcon::Information);
    EXPECT_FALSE(main->BaseIdChangeAwaited());
    // The typed text stays for the next use.
    EXPECT_EQ(changeId->Edit1->text(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Link, ChangeId,
    ::testing::Values(
        BaseIdCase{"FF800000", true, Bytes({0x55, 0x00, 0x05, 0x00, 0x05, 0xDB, 0x07, 0xFF, 0x80, 0x00, 0x00, 0xF3}),
                   "Changed"},
        BaseIdCase{"FFFFFF80", true, Bytes({0x55, 0x00, 0x05, 0x00, 0x05, 0xDB, 0x07, 0xFF, 0xFF, 0xFF, 0x80, 0x8D}),
                   "Changed"},
        BaseIdCase{"FFFFFF81", true, {}, "No Change, ID out of range"},
        BaseIdCase{"7F800000", true, {}, "No Change, ID out of range"},
        BaseIdCase{"FF800000", false, {}, "No Change"},
        BaseIdCase{"", true, {}, "No Change"},
        BaseIdCase{"XYZ", true, {}, "No Change"}));

TEST_F(Link, BaseIdChangeRefusedAfterTenChanges)
{
    installation.With([](sim::Model& model) { model.stick.baseIdChanges = 10; });
    StartAndConnect();
    dialogs.answers = {platform::MsgResult::Ok, platform::MsgResult::Yes};
    AnswerChangeIdDialog("FF800080", true);
    main->ChangeID1Click(main);
    ASSERT_TRUE(PumpUntil([&] { return dialogs.boxes.back().caption == "Info"; }, 2000));
    EXPECT_EQ(dialogs.boxes.back().text, "BaseID was changed 10 times, no more changes are allowed");
    // The next acknowledgement is "ok" again.
    main->ResetInterface1Click(main);
    EXPECT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
}

TEST_F(Link, BaseIdChangeWhileClosedWritesNothingAndAwaitsNothing)
{
    StartTool();
    dialogs.answers = {platform::MsgResult::Ok, platform::MsgResult::Yes};
    AnswerChangeIdDialog("FF800000", true);
    main->ChangeID1Click(main);
    EXPECT_FALSE(main->BaseIdChangeAwaited());
    EXPECT_EQ(changeId->Label2->text(), "current base ID = 0x00000000");

    // Later, the first acknowledgement after connecting is no base-ID result.
    main->ToolButton1->click();
    ASSERT_TRUE(PumpUntil([&] { return main->OwnId() != 0; }, 3000));
    main->ResetInterface1Click(main);
    EXPECT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
    EXPECT_EQ(dialogs.boxes.back().caption, "Question");
}

TEST_F(Link, ExitWithoutChangeEmptiesTheTypedId)
{
    StartTool();
    AnswerChangeIdDialog("FF800000", false);
    main->ChangeID1Click(main);
    EXPECT_EQ(dialogs.boxes.back().text, "No Change");
    EXPECT_EQ(changeId->Edit1->text(), "");
}

TEST_F(Link, AnnouncementsPushButtonsAndSignalBars)
{
    StartAndConnect();
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->count() == 1; }, 2000));
    EXPECT_EQ(main->ListBoxKnownRemotes->item(0)->text(), "0x01A2B3C4");
    EXPECT_EQ(main->ListBoxKnownRemotes->currentRow(), -1);
    EXPECT_EQ(main->ProgressBar2->value(), 100 - 60);
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->currentRow() == 0; }, 2000));
    EXPECT_EQ(main->ListBoxKnownRemotes->count(), 1);

    installation.InjectButton(0xFEF01234, 0x30, 74);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->count() == 1; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->item(0)->text(), "0xFEF01234 - Key 2");
    EXPECT_EQ(main->ProgressBar3->value(), 26);
    const int lines = debug->ListBoxEnOceanCommunication->count();
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->item(lines - 1)->text(), "tester 0xFEF01234 Taste 0x30");

    installation.InjectButton(0xFEF01234, 0x00, 120);  // the release; weaker than -100 dBm
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->currentRow() == 0; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->item(0)->text(), "0xFEF01234 - Key 2");
    EXPECT_EQ(main->ProgressBar3->value(), 0);
    installation.InjectButton(0xFEF01234, 0x70, 40);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->item(0)->text() == "0xFEF01234 - Key 4"; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->count(), 1);

    // Lines that other code puts in or takes out are found as the window's own.
    main->ListBoxKnownButtons->insertItem(0, "0xFEF05678 - Key 1");
    main->ListBoxKnownRemotes->clear();
    installation.InjectButton(0xFEF01234, 0x10, 40);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->item(1)->text() == "0xFEF01234 - Key 1"; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->currentRow(), 1);
    EXPECT_EQ(main->ListBoxKnownButtons->count(), 2);
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->count() == 1; }, 2000));
    EXPECT_EQ(main->ListBoxKnownRemotes->currentRow(), -1);
}

TEST_F(Link, ControllerAnswerInTheSameChunkAsTheAcknowledgementIsTakenAtOnce)
{
    installation.With([](sim::Model& model) { model.faults.merge = true; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    const auto payload = QueryPayload();
    main->SendRadioTelegram(9, payload.data(), ControllerId);
    const int lines = debug->ListBoxEnOceanCommunication->count();
    EXPECT_TRUE(debug->ListBoxEnOceanCommunication->item(lines - 1)->text().startsWith(
        "sending  0x 55 00 0F 07 01 2B D1 00 30 A8 A0 07 00 00 00"));

    // One poll brings acknowledgement and answer together; both are handled.
    ASSERT_TRUE(PumpUntil([&] { return AnswerReceived == 1; }, 2000));
    EXPECT_EQ(main->StatusBar1->PanelText(2), "ok");
    EXPECT_EQ(AnswerBuffer[0], 0x00);
    EXPECT_EQ(AnswerBuffer[1] & 0x1F, 16);
    EXPECT_EQ(AnswerBuffer[3], 0xA0);
    EXPECT_EQ(AnswerBuffer[4], 0x07);
}

TEST_F(Link, NoiseSplitChunksAndBadCrcsAreSkipped)
{
    installation.With([](sim::Model& model) {
        model.faults.noiseBytes = 7;
        model.faults.splitParts = 3;
        model.faults.splitGapMs = 40;
        model.faults.corruptCount = 1;
        model.faults.corruptField = sim::CrcField::Payload;
    });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    const auto payload = QueryPayload();
    // The first answer's payload CRC is wrong: kept in the buffer, not taken.
    main->SendRadioTelegram(9, payload.data(), ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return AnswerBuffer[1] != 0; }, 3000));
    EXPECT_EQ(AnswerReceived, 0);
    main->SendRadioTelegram(9, payload.data(), ControllerId);
    EXPECT_TRUE(PumpUntil([&] { return AnswerReceived == 1; }, 3000));
}

TEST_F(Link, AboutWindowShowsTheVersion)
{
    StartTool();
    QTimer::singleShot(0, about, [&] { about->Button1->click(); });
    main->About1Click(main);
    const QString text = about->Label7->text();
    EXPECT_TRUE(QRegularExpression(R"(^Version: \d+\.\d+\.\d+\.\d+ \(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\)$)")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(about->windowTitle(), "About");
}
