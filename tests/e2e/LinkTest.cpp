// The link to the stick, end to end: the real window and serial code against
// the simulated stick and controller on a pseudo-terminal.

#include "SimFixture.h"

#include "link/Esp3.h"
#include "sim/Controller.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// Adds nothing to SimTest, so every test here draws its window, simulated installation, port list
// and recorded dialogs from that fixture.
class Link : public SimTest {};

// A DALI query the controller answers: QActualLevel to short address 3.
std::vector<uint8_t> QueryPayload()
{
    // Returned by value. Each caller keeps it in a local so that payload.data() stays valid while
    // SendRadioTelegram reads it.
    return Bytes({0x00, 0x30, 0xA8, 0xA0, 0x07, 0x00, 0x00, 0x00, 0x00});
}

} // namespace

TEST_F(Link, OpenSendsReadVersionAndShowsTheSticksId)
{
    installation.With([](sim::Model& model) { model.stick.chipId = 0x0184A23F; });
    StartAndOpen();
    // Checked before any pumping, so opening the port must set panel 0 right away and not on a
    // later event.
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port 42 opened");
    EXPECT_TRUE(main->GroupBoxRemoteDevices->isVisible());
    // The own ID comes only from a received answer, so the test pumps events until a poll has read
    // and handled it.
    ASSERT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(1) == "Own ID 0x0184A23F"; }, 3000));
    // Exactly one frame so far, because opening sends a single command. The reset test expects its
    // own frame as the second one, after this one.
    const auto frames = FramesFromProgram();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bytes({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09}));

    // The received chunk is logged: count, "0x", two blanks, the bytes.
    const QString first = debug->ListBoxEnOceanCommunication->item(0)->text();
    EXPECT_TRUE(first.startsWith("40 0x  55 00 21 00 02")) << first.toStdString();

    // Connected: the watchdog leaves the port open.
    Pump(2500);
    // A silent stick is closed between 1900 and 3500 ms after opening, so after 2500 ms of pumping
    // an open port shows the answer counted as connected.
    EXPECT_TRUE(main->PortOpen());

    // The open command closes it again.
    main->ToolButton1->click();
    // The same tool button toggles: open goes to closed, and closing clears the own ID, status
    // panel 1 and the remote-devices group.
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
    // The window brackets the watchdog's timeout and leaves room for event-loop delay. Closing
    // earlier or far later both fail.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LE(clock.elapsed(), 3500);
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    // Only the silent port's entry is removed, which leaves COM1 as the single and current item.
    ASSERT_EQ(main->ComboBoxComPort->count(), 1);
    EXPECT_EQ(main->ComboBoxComPort->currentText(), "COM1");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Link, OpenFailuresAreReportedAndLeaveThePortClosed)
{
    const std::string notATty = TempPath("plain-file");
    // A plain file exists but is not a terminal, so opening it fails at the terminal setup with
    // error 25 rather than at the open itself.
    std::ofstream(notATty) << "";
    platform::SerialPort otherInstance; // holds the stick's port, as a second tool would
    const std::string cannotConnect = "ERROR: Could not connect to EnOcean-Stick. Maybe in use?";
    struct Row {
        const char* name;
        std::string device;
        bool holdIt;
        std::vector<std::string> boxes;
    };
    // Each row gives a name for failure messages, the device the stick's entry resolves to,
    // whether to hold it first, and the box texts expected in order.
    const Row rows[] = {
        {"no tty",
         notATty,
         false,
         {"error con com port A Fehlernachricht: failed with error 25: Inappropriate ioctl for device\n",
          cannotConnect}},
        {"missing device", TempPath("no-such-device"), false, {cannotConnect}},
        {"held by another instance", installation.PortPath(), true, {cannotConnect}},
    };
    StartTool();
    for (const Row& row : rows) {
        // The same combo entry is pointed at a different device for each row, so one started tool
        // tries all three failures.
        comPaths[StickPort] = row.device;
        if (row.holdIt) {
            ASSERT_TRUE(otherInstance.Open(row.device));
        }
        // Cleared for each row, so every row's boxes are compared on their own and not mixed with
        // earlier ones.
        dialogs.boxes.clear();
        main->ToolButton1->click();
        EXPECT_FALSE(main->PortOpen()) << row.name;
        std::vector<std::string> texts;
        for (const auto& box : dialogs.boxes) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "wireless-config") << row.name;
        }
        EXPECT_EQ(texts, row.boxes) << row.name;
        EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed") << row.name;
        EXPECT_FALSE(main->GroupBoxRemoteDevices->isVisible()) << row.name;
    }
    // The port that was held opens once it is free.
    otherInstance.Close();
    // comPaths still holds the last row's device, installation.PortPath(), so this click opens the
    // real port now that it is free.
    main->ToolButton1->click();
    EXPECT_TRUE(main->PortOpen());
}

TEST_F(Link, WatchdogDeletesTheItemSelectedAtItsLastTick)
{
    platform::DeviceProperties other;
    other.friendlyName = "Communications Port (COM1)";
    // Appended, so COM1 sits at index 1 behind the stick's port at index 0.
    ports.push_back(other);
    installation.With([](sim::Model& model) { model.faults.silent = true; });
    StartAndOpen();
    ASSERT_EQ(main->ComboBoxComPort->count(), 2);
    // The user picks another port while the watchdog counts.
    main->ComboBoxComPort->setCurrentIndex(1);
    ASSERT_TRUE(PumpUntil([&] { return !main->PortOpen(); }, 5000));
    // The selected COM1 is removed, not COM42, the port that was actually open and silent. COM42
    // stays at index 0 and becomes current.
    ASSERT_EQ(main->ComboBoxComPort->count(), 1);
    EXPECT_EQ(main->ComboBoxComPort->itemText(0), "COM42");
    EXPECT_EQ(main->ComboBoxComPort->currentIndex(), 0);
}

TEST_F(Link, ScanWhileOpenKeepsThePortOpenAndRebuildsTheList)
{
    StartAndConnect();
    platform::DeviceProperties other;
    other.friendlyName = "Communications Port (COM1)";
    ports.insert(ports.begin(), other);
    main->ScanCOmPorts1->trigger();
    EXPECT_TRUE(main->PortOpen());
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port 42 opened");
    ASSERT_EQ(main->ComboBoxComPort->count(), 2);
    EXPECT_EQ(main->ComboBoxComPort->currentText(), "COM42");
    // Still connected: the stick answers and the watchdog leaves the port alone.
    main->ResetInterface1->trigger();
    // Panel 2 only shows ok after the stick's acknowledgement is received, which proves the open
    // port still reads and writes after the rescan.
    ASSERT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
    EXPECT_TRUE(main->PortOpen());
}

TEST_F(Link, ClosedPortIsNotPolledAndClosingTheWindowClosesThePort)
{
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    // With the timer stopped, only the test's explicit Timer1Timer calls poll, so the test can
    // count every poll.
    main->Timer1->stop(); // the test polls
    // An answer and an announcement in one read: the decoder stops behind the
    // answer and leaves the announcement in the ring.
    sim::Payload answer{0x00, 0x30, 0x00, 0xA0, 0x07, 0x00, 0x01, 0x42};
    sim::SealPayload(answer);
    sim::RadioTelegram reply;
    reply.rorg = 0xD1;
    reply.userData.assign(answer.begin(), answer.end());
    reply.sender = ControllerId;
    // Addressed to the window's own ID. The announcement below copies this telegram and replaces
    // only its data and destination.
    reply.destination = main->OwnId();
    sim::RadioTelegram announcement = reply;
    const sim::Payload announced = sim::Controller(ControllerId).Announcement();
    announcement.userData.assign(announced.begin(), announced.end());
    announcement.destination = 0xFFFFFFFF;
    std::vector<uint8_t> chunk = sim::EncodeEsp3(sim::MakeRadioPacket(reply));
    const std::vector<uint8_t> second = sim::EncodeEsp3(sim::MakeRadioPacket(announcement));
    // Both packets go into one buffer, so a single read delivers the answer and the announcement
    // together.
    chunk.insert(chunk.end(), second.begin(), second.end());
    // Reset so the wait below counts only this answer.
    AnswerReceived = 0;
    installation.InjectRaw(chunk);
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Each evaluation of the predicate runs one poll, so the wait stops at the first poll
            // that takes the answer.
            main->Timer1Timer(main);
            return AnswerReceived == 1;
        },
        2000));
    // The announcement is still unread behind the answer, so no remote is listed yet.
    ASSERT_EQ(main->ListBoxKnownRemotes->count(), 0);

    // Closed, the port is not polled, though the ring holds a whole packet.
    main->ToolButton1->click();
    ASSERT_FALSE(main->PortOpen());
    // Counted so the test can show that polls on a closed port add no log lines.
    const int lines = debug->ListBoxEnOceanCommunication->count();
    for (int i = 0; i < 3; ++i)
        main->Timer1Timer(main);
    EXPECT_EQ(main->ListBoxKnownRemotes->count(), 0);
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->count(), lines);
    // Opened again, the first poll takes it.
    main->ToolButton1->click();
    ASSERT_TRUE(main->PortOpen());
    main->Timer1Timer(main);
    // One poll after reopening lists the remote, so the ring kept the announcement through close
    // and reopen.
    EXPECT_EQ(main->ListBoxKnownRemotes->count(), 1);

    // Closing the window gives the port up, so another instance can open it.
    main->close();
    // The tool is stopped before a fresh SerialPort tries the same path. If that open fails, the
    // failure message prints strerror of its error.
    StopTool();
    platform::SerialPort next;
    EXPECT_TRUE(next.Open(installation.PortPath())) << std::strerror(next.LastError());
}

TEST_F(Link, StickThatVanishesGivesTheErrorBoxAndAClosedPort)
{
    StartAndConnect();
    // After the stick vanishes, the next write fails. The trigger below is the only thing that
    // touches the port here.
    installation.Vanish();
    main->ResetInterface1->trigger();
    EXPECT_FALSE(main->PortOpen());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
    // rfind at position 0 tests for a prefix: the error number and its text after it depend on the
    // failure.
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
    // Nothing is written here, so the regular poll's read must notice the stick is gone. The 1000
    // ms limit bounds how soon it does.
    ASSERT_TRUE(PumpUntil([&] { return !main->PortOpen(); }, 1000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "Fehlernachricht: failed with error 5: Input/output error\n");
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    EXPECT_EQ(main->StatusBar1->PanelText(1), "");
    EXPECT_EQ(main->OwnId(), 0u);
    Pump(300);
    // After 300 ms more of polling the box count is still 1, so a closed port does not report the
    // same failure again.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(Link, ResetInterfaceWritesTheCommandAndTheAcknowledgementShowsOk)
{
    StartAndConnect();
    main->ResetInterface1->trigger();
    ASSERT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
    const auto frames = FramesFromProgram();
    ASSERT_EQ(frames.size(), 2u);
    // Frame 0 is the command sent on opening. The reset command is the second frame written.
    EXPECT_EQ(frames[1], Bytes({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// One ChangeId case: the typed text, whether the confirmation gets Yes, the frame expected as the
// second write, and the text of the last box.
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
    // The answer queue is Ok for the opening warning, plus Yes for the confirmation only when the
    // case confirms.
    dialogs.answers = {platform::MsgResult::Ok};
    if (c.confirm) dialogs.answers.push_back(platform::MsgResult::Yes);
    AnswerChangeIdDialog(c.typed, true);
    main->ChangeID1->trigger();
    EXPECT_EQ(changeId->Label2->text(), "current base ID = 0x0184A23F");
    ASSERT_GE(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");

    // Cases with no expected frame must leave the stick with only the command sent on opening and
    // no base-ID reply pending.
    if (c.written.empty()) {
        EXPECT_EQ(dialogs.boxes.back().text, c.lastBox);
        Pump(300);
        EXPECT_EQ(PacketsFromProgram(), 1u);  // only the read-version command
        EXPECT_FALSE(main->BaseIdChangeAwaited());
        return;
    }
    // The change command is the second packet. The Info box follows only once the stick's reply is
    // handled, hence the second wait.
    ASSERT_TRUE(PumpUntil([&] { return PacketsFromProgram() == 2; }, 2000));
    EXPECT_EQ(FramesFromProgram()[1], c.written);
    ASSERT_TRUE(PumpUntil([&] { return dialogs.boxes.back().caption == "Info"; }, 2000));
    EXPECT_EQ(dialogs.boxes.back().text, c.lastBox);
    EXPECT_EQ(dialogs.boxes.back().icon, platform::MsgIcon::Information);
    EXPECT_FALSE(main->BaseIdChangeAwaited());
    // The typed text stays for the next use.
    EXPECT_EQ(changeId->Edit1->text(), c.typed);
}

namespace {

// Named by the typed ID and the outcome: FFFFFF81_OutOfRange.
std::string BaseIdCaseName(const ::testing::TestParamInfo<BaseIdCase>& info)
{
    const BaseIdCase& c = info.param;
    // Outcomes are checked in order: a written frame gives Changed, else no confirmation gives
    // Declined, else an out-of-range box gives OutOfRange, else NoChange. For example, FFFFFF81
    // with an empty frame and the out-of-range text becomes FFFFFF81_OutOfRange.
    const char* outcome = !c.written.empty() ? "Changed"
                          : !c.confirm       ? "Declined"
                          : std::string_view(c.lastBox).find("out of range") != std::string_view::npos
                              ? "OutOfRange"
                              : "NoChange";
    // Empty typed text cannot form a test name, so it becomes "Empty", giving Empty_NoChange. The
    // two FF800000 cases differ by outcome, so every name is unique.
    return (*c.typed ? std::string(c.typed) : std::string("Empty")) + "_" + outcome;
}

} // namespace

// FF800000 and FFFFFF80 are written. FFFFFF81, one above FFFFFF80, and 7F800000 are refused. A
// declined confirmation, empty text and non-hex text write nothing.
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
        BaseIdCase{"XYZ", true, {}, "No Change"}),
    BaseIdCaseName);

TEST_F(Link, BaseIdChangeRefusedAfterTenChanges)
{
    // The simulated stick already counts ten changes, so it refuses this one, and the refusal text
    // comes from its reply.
    installation.With([](sim::Model& model) { model.stick.baseIdChanges = 10; });
    StartAndConnect();
    dialogs.answers = {platform::MsgResult::Ok, platform::MsgResult::Yes};
    AnswerChangeIdDialog("FF800080", true);
    main->ChangeID1Click(main);
    ASSERT_TRUE(PumpUntil([&] { return dialogs.boxes.back().caption == "Info"; }, 2000));
    EXPECT_EQ(dialogs.boxes.back().text, "BaseID was changed 10 times, no more changes are allowed");
    // The next acknowledgement is "ok" again.
    main->ResetInterface1Click(main);
    // The next acknowledgement reads ok again, so the refused change leaves no base-ID reply
    // awaited.
    EXPECT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
}

TEST_F(Link, BaseIdChangeWhileClosedWritesNothingAndAwaitsNothing)
{
    StartTool();
    dialogs.answers = {platform::MsgResult::Ok, platform::MsgResult::Yes};
    AnswerChangeIdDialog("FF800000", true);
    main->ChangeID1Click(main);
    // With the port closed, nothing is written, so no reply is awaited and a later acknowledgement
    // is not taken as one.
    EXPECT_FALSE(main->BaseIdChangeAwaited());
    EXPECT_EQ(changeId->Label2->text(), "current base ID = 0x00000000");

    // Later, the first acknowledgement after connecting is no base-ID result.
    main->ToolButton1->click();
    ASSERT_TRUE(PumpUntil([&] { return main->OwnId() != 0; }, 3000));
    main->ResetInterface1Click(main);
    EXPECT_TRUE(PumpUntil([&] { return main->StatusBar1->PanelText(2) == "ok"; }, 2000));
    // The last box is still the confirmation Question, so the acknowledgement after connecting
    // raised no base-ID Info box.
    EXPECT_EQ(dialogs.boxes.back().caption, "Question");
}

TEST_F(Link, ExitWithoutChangeEmptiesTheTypedId)
{
    StartTool();
    // The second argument false leaves the dialog without a change, and that path empties the
    // typed ID.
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
    // The first announcement adds the row without selecting it. A repeat announcement from the
    // same ID selects the existing row instead of adding one.
    EXPECT_EQ(main->ListBoxKnownRemotes->currentRow(), -1);
    EXPECT_EQ(main->ProgressBar2->value(), 100 - 60);
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->currentRow() == 0; }, 2000));
    EXPECT_EQ(main->ListBoxKnownRemotes->count(), 1);

    installation.InjectButton(0xFEF01234, 0x30, 74);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->count() == 1; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->item(0)->text(), "0xFEF01234 - Key 2");
    // The bar shows 100 minus the injected level: 74 gives 26, just as the announcement's bar
    // reads 100 - 60.
    EXPECT_EQ(main->ProgressBar3->value(), 26);
    const int lines = debug->ListBoxEnOceanCommunication->count();
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->item(lines - 1)->text(), "tester 0xFEF01234 Taste 0x30");

    installation.InjectButton(0xFEF01234, 0x00, 120);  // the release; weaker than -100 dBm
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->currentRow() == 0; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->item(0)->text(), "0xFEF01234 - Key 2");
    // 100 - 120 would be -20, and the bar shows 0. The release also keeps the row's key text
    // unchanged.
    EXPECT_EQ(main->ProgressBar3->value(), 0);
    installation.InjectButton(0xFEF01234, 0x70, 40);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->item(0)->text() == "0xFEF01234 - Key 4"; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->count(), 1);

    // Lines that other code puts in or takes out are found as the window's own.
    main->ListBoxKnownButtons->insertItem(0, "0xFEF05678 - Key 1");
    main->ListBoxKnownRemotes->clear();
    installation.InjectButton(0xFEF01234, 0x10, 40);
    ASSERT_TRUE(
        PumpUntil([&] { return main->ListBoxKnownButtons->item(1)->text() == "0xFEF01234 - Key 1"; }, 2000));
    EXPECT_EQ(main->ListBoxKnownButtons->currentRow(), 1);
    EXPECT_EQ(main->ListBoxKnownButtons->count(), 2);
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->count() == 1; }, 2000));
    // After the remote list was cleared from outside, the announcement adds a fresh unselected row
    // rather than selecting a stale index.
    EXPECT_EQ(main->ListBoxKnownRemotes->currentRow(), -1);
}

TEST_F(Link, ControllerAnswerInTheSameChunkAsTheAcknowledgementIsTakenAtOnce)
{
    // With merge set, the acknowledgement and the controller's answer arrive in one chunk, which
    // the poll must split and handle in turn.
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
    // Both parts of the merged chunk were handled: the acknowledgement set ok, and the answer
    // fills AnswerBuffer.
    EXPECT_EQ(main->StatusBar1->PanelText(2), "ok");
    EXPECT_EQ(AnswerBuffer[0], 0x00);
    EXPECT_EQ(AnswerBuffer[1] & 0x1F, 16);
    EXPECT_EQ(AnswerBuffer[3], 0xA0);
    EXPECT_EQ(AnswerBuffer[4], 0x07);
}

TEST_F(Link, NoiseSplitChunksAndBadCrcsAreSkipped)
{
    installation.With([](sim::Model& model) {
        // Seven noise bytes come before the data, each packet arrives in three parts 40 ms apart,
        // and one payload CRC is corrupted.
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
    // Bytes from the first answer have reached the buffer, yet AnswerReceived stays 0 because the
    // bad CRC keeps them from being taken.
    ASSERT_TRUE(PumpUntil([&] { return AnswerBuffer[1] != 0; }, 3000));
    EXPECT_EQ(AnswerReceived, 0);
    main->SendRadioTelegram(9, payload.data(), ControllerId);
    // corruptCount is 1, so only the first answer is corrupted and the second is taken despite the
    // noise and split chunks.
    EXPECT_TRUE(PumpUntil([&] { return AnswerReceived == 1; }, 3000));
}

TEST_F(Link, AboutWindowShowsTheVersion)
{
    StartTool();
    // Queued before About1Click so that it runs once events are processed while the about window
    // is up, and it clicks Button1 to close that window so the call returns.
    QTimer::singleShot(0, about, [&] { about->Button1->click(); });
    main->About1Click(main);
    const QString text = about->Label7->text();
    // The version must have four numeric parts, followed in brackets by a day.month.year date and
    // a time.
    EXPECT_TRUE(QRegularExpression(R"(^Version: \d+\.\d+\.\d+\.\d+ \(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\)$)")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(about->windowTitle(), "About");
}
