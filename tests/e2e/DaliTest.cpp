// DALI commands end to end: the window's send-and-wait through the serial
// port to the simulated controller and the control gear on its bus.

#include "SimFixture.h"

#include "link/Esp3.h"
#include "sim/Controller.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

class Dali : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        installation.With([](sim::Model& model) {
            auto& bus = model.FindController(ControllerId)->bus;
            bus.AddGear(3).actualLevel = 200;
            bus.AddGear(7).actualLevel = 0;
        });
        StartAndConnect();
        main->EditCurrentRemoteId->setText("0x01A2B3C4");
    }

    QStringList Traffic()
    {
        QStringList lines;
        for (int i = 0; i < debug->ListBoxEnOceanCommunication->count(); ++i)
            lines << debug->ListBoxEnOceanCommunication->item(i)->text();
        return lines;
    }

    std::vector<sim::Payload> CommandsTaken()
    {
        return installation.With([](sim::Model& model) { return model.FindController(ControllerId)->commands; });
    }

    // An answer the controller sends before its own to the next command.
    void StrayAnswer(std::initializer_list<int> bytes)
    {
        std::array<uint8_t, 9> payload{};
        std::copy(bytes.begin(), bytes.end(), payload.begin());
        installation.With([&](sim::Model& model) { model.faults.strayAnswers.push_back(payload); });
    }
};

} // namespace

TEST_F(Dali, AQueryIsAnsweredWithItsValue)
{
    const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    EXPECT_EQ(frame.AnswerStatus, 1);
    EXPECT_EQ(frame.AnswerValue, 200);
    EXPECT_EQ(main->StatusBar1->PanelText(2), "Done");
    EXPECT_EQ(SendCounter, 1u);
    const QStringList traffic = Traffic();
    ASSERT_TRUE(traffic.contains("Sending QActualLevel"));
    const QString attempt = traffic[traffic.indexOf("Sending QActualLevel") + 1];
    const QString sent = "sending (1) 0x 55 00 0F 07 01 2B D1 00 30 A8 A0 07 00 00 00 7B 00 00 00 00 00 03 01 A2 B3 C4 FF 00 ";
    EXPECT_TRUE(attempt.startsWith(sent)) << attempt.toStdString();
    EXPECT_EQ(attempt.size(), sent.size() + 2);
    EXPECT_FALSE(traffic.contains("--------Error----------------"));

    // Nobody at short address 5: the controller says so with status 3.
    const dali::DaliSendFrame none = main->SendDaliCommand("QActualLevel", -1, 's', 5, 0);
    EXPECT_EQ(none.AnswerStatus, 3);
    EXPECT_EQ(SendCounter, 2u);
}

TEST_F(Dali, CommandsChangeWhatTheGearHolds)
{
    main->SendDaliCommand("RecallMaxLevel", -1, 'b', 0, 0);
    main->SendDaliCommand("SetDTR", 170, 'b', 0, 0);
    main->SendDaliCommand("StDTRMax", -1, 's', 7, 0);  // sent twice by the controller
    main->SendDaliCommand("AddTGroup", 4, 's', 3, 0);
    main->SendDaliCommand("DAPC", 100, 'g', 4, 0);
    installation.With([](sim::Model& model) {
        auto& bus = model.FindController(ControllerId)->bus;
        const sim::DaliUnit* three = bus.GearAt(3).front();
        const sim::DaliUnit* seven = bus.GearAt(7).front();
        EXPECT_EQ(seven->maxLevel, 170);
        EXPECT_EQ(seven->actualLevel, 170);  // recalled to max before, clipped by the new max
        EXPECT_EQ(three->groups, 1 << 4);
        EXPECT_EQ(three->actualLevel, 100);
    });
    const dali::DaliSendFrame max = main->SendDaliCommand("QMaxLevel", -1, 's', 7, 0);
    EXPECT_EQ(max.AnswerStatus, 1);
    EXPECT_EQ(max.AnswerValue, 170);
}

// An answer of another bit count, or one that echoes another frame (a late
// or repeated copy of an earlier command's), comes first: it is no answer to
// this query, which waits on for its own without sending again.
TEST_F(Dali, AnAnswerToAnotherFrameIsDroppedAndPollingGoesOn)
{
    const struct {
        const char* name;
        std::initializer_list<int> stray;
        const char* line;
    } cases[] = {
        {"24 bits", {0x00, 0x38, 0x00, 0xA0, 0x07, 0xFF, 0x01, 0x63}, " D1 00 38 00 A0 07 FF 01 63 "},
        {"another echo", {0x00, 0x30, 0x00, 0xA0, 0x09, 0x00, 0x01, 0x63}, " D1 00 30 00 A0 09 00 01 63 "},
    };
    for (const auto& c : cases) {
        debug->ListBoxEnOceanCommunication->clear();
        const uint32_t sent = SendCounter;
        StrayAnswer(c.stray);
        const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
        EXPECT_EQ(frame.AnswerStatus, 1) << c.name;
        EXPECT_EQ(frame.AnswerValue, 200) << c.name;
        EXPECT_TRUE(frame.Answered) << c.name;
        EXPECT_EQ(SendCounter, sent + 1) << c.name;
        const QStringList traffic = Traffic();
        EXPECT_EQ(traffic.filter(QRegularExpression(c.line)).size(), 1) << traffic.join("\n").toStdString();
        EXPECT_FALSE(traffic.contains("--------Error----------------")) << c.name;
    }
}

TEST_F(Dali, TwoAnswersInOneReadTheGoodOneIsJudged)
{
    // The gear answers 0x42; a copy of that answer with 0x99 and a broken
    // payload CRC, and a 24-bit answer, arrive in the same read.
    installation.With([](sim::Model& model) {
        model.FindController(ControllerId)->bus.GearAt(3).front()->actualLevel = 0x42;
        model.faults.merge = true;
    });
    const std::array<uint8_t, 9> brokenCopy{0x00, 0x30, 0x00, 0xA0, 0x07, 0x00, 0x01, 0x99};
    const std::array<uint8_t, 9> bits24{0x00, 0x38, 0x00, 0xA0, 0x07, 0xFF, 0x01, 0x63};
    struct Order {
        const char* name;
        std::deque<std::array<uint8_t, 9>> before;
        std::deque<sim::Faults::LateAnswer> after;
    };
    const Order orders[] = {
        {"good, broken copy", {}, {{brokenCopy, true}}},
        {"good, 24-bit answer", {}, {{bits24, false}}},
        {"24-bit answer, good", {bits24}, {}},
    };
    // The receive poll's own timer also fires inside the wait's message pumps,
    // as it does on a busy machine.
    main->Timer1->setInterval(0);
    for (const Order& order : orders) {
        installation.With([&](sim::Model& model) {
            model.faults.strayAnswers = order.before;
            model.faults.lateAnswers = order.after;
        });
        debug->ListBoxEnOceanCommunication->clear();
        const uint32_t sent = SendCounter;
        const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
        EXPECT_EQ(frame.AnswerStatus, 1) << order.name;
        EXPECT_EQ(frame.AnswerValue, 0x42) << order.name;
        EXPECT_EQ(SendCounter, sent + 1) << order.name;
        // The acknowledgement and both answers came as one chunk of 8 + 29 + 29 bytes.
        EXPECT_EQ(Traffic().filter(QRegularExpression("^66 0x ")).size(), 1)
            << order.name << "\n"
            << Traffic().join("\n").toStdString();
        EXPECT_FALSE(Traffic().contains("--------Error----------------")) << order.name;
    }
}

// With its own answers lost, another frame's answer does not end the attempts.
TEST_F(Dali, AnEchoThatDiffersIsNoAnswerWhenTheOwnIsLost)
{
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    StrayAnswer({0x00, 0x30, 0x00, 0xA0, 0x09, 0x00, 0x01, 0x63});
    const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    EXPECT_EQ(frame.AnswerStatus, 0);
    EXPECT_FALSE(frame.Answered);
    EXPECT_EQ(SendCounter, 5u);
    EXPECT_EQ(Traffic().last(), "--------Error----------------");
}

TEST_F(Dali, ASilentControllerCostsFiveAttempts)
{
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    QElapsedTimer clock;
    clock.start();
    const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    EXPECT_GE(clock.elapsed(), 5 * 10 * 10);
    EXPECT_EQ(frame.AnswerStatus, 0);
    EXPECT_EQ(SendCounter, 5u);
    EXPECT_EQ(Traffic().last(), "--------Error----------------");
    EXPECT_EQ(main->StatusBar1->PanelText(2), "Done");
    EXPECT_EQ(CommandsTaken().size(), 5u);
}

TEST_F(Dali, TheReceiveTimerLeavesThePortToAWaitingCommand)
{
    // The timer fires in every pump of the wait, as it would on a busy machine.
    main->Timer1->setInterval(0);
    // A silent controller, with short waits to keep its five attempts quick.
    main->Polling = {1, std::chrono::milliseconds(0)};
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    const long before = main->PortReads();
    main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    // The wait's own polls and each attempt's flush (one read, and one more
    // when it found the stick's acknowledgement of the attempt before),
    // nothing more: the timer's ticks, one in every pump, did not read.
    EXPECT_GE(main->PortReads() - before, 5 * (1 + 10));
    EXPECT_LE(main->PortReads() - before, 5 * (2 + 10));
    EXPECT_EQ(SendCounter, 5u);

    // A push-button pressed while a command waits for its answer is handled
    // by the wait's own polls.
    main->Polling = {};
    installation.With([](sim::Model& model) {
        model.faults.dropAnswers = 0;
        model.faults.answerDelayMs = 150;
    });
    OnceACommandIsOnAir([this] { installation.InjectButton(0xFEF01234, 0x30, 74); });
    const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    EXPECT_EQ(frame.AnswerValue, 200);
    ASSERT_EQ(main->ListBoxKnownButtons->count(), 1);
    EXPECT_EQ(main->ListBoxKnownButtons->item(0)->text(), "0xFEF01234 - Key 2");

    // Once the command is done, the timer reads again.
    const long idle = main->PortReads();
    ASSERT_TRUE(PumpUntil([&] { return main->PortReads() > idle; }, 2000));
}

TEST_F(Dali, ABoxOpenedInsideAWaitLeavesTheReceiveTimerReading)
{
    // A base-ID change whose result the stick has not sent yet: the
    // acknowledgement of the next radio packet is taken for it, and its box
    // opens inside the command's wait.
    installation.With([](sim::Model& model) { model.faults.silentPackets = 1; });
    dialogs.answers = {platform::MsgResult::Ok, platform::MsgResult::Yes};
    AnswerChangeIdDialog("FF800000", true);
    main->ChangeID1->trigger();
    ASSERT_TRUE(main->BaseIdChangeAwaited());

    // While the box is open its loop runs the receive timer, which takes a
    // push-button pressed meanwhile.
    int buttonsWhileOpen = -1;
    dialogs.whileBoxOpen = [&] {
        if (dialogs.boxes.back().caption != "Info") return;
        installation.InjectButton(0xFEF01234, 0x30, 74);
        QEventLoop modal;
        QTimer::singleShot(2000, &modal, &QEventLoop::quit);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &modal, [&] {
            if (main->ListBoxKnownButtons->count() > 0) modal.quit();
        });
        watch.start(5);
        modal.exec();
        buttonsWhileOpen = main->ListBoxKnownButtons->count();
    };
    // Short polls, but a wait long enough for the stick's acknowledgement
    // on a slow (sanitized) build.
    main->Polling = {1, std::chrono::milliseconds(5)};
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    ASSERT_EQ(dialogs.boxes.back().text, "Changed");
    EXPECT_EQ(buttonsWhileOpen, 1);
}

TEST_F(Dali, NoControllerSelectedSendsNothing)
{
    main->EditCurrentRemoteId->setText("");
    debug->ListBoxEnOceanCommunication->clear();
    const size_t before = PacketsFromProgram();
    const dali::DaliSendFrame frame = main->SendDaliCommand("Off", -1, 'b', 0, 0);
    EXPECT_EQ(frame.AnswerStatus, 0);
    EXPECT_EQ(main->StatusBar1->PanelText(2), "no Remote selected");
    EXPECT_EQ(Traffic(), QStringList({"Sending Off"}));
    Pump(200);
    EXPECT_EQ(PacketsFromProgram(), before);
}

TEST_F(Dali, ClosedPortReturnsAtOnceWithoutAWord)
{
    main->ToolButton1->click();
    debug->ListBoxEnOceanCommunication->clear();
    main->StatusBar1->SetPanelText(2, "");
    const dali::DaliSendFrame frame = main->SendDaliCommand("Off", -1, 'b', 0, 0);
    EXPECT_EQ(frame.AnswerStatus, 0);
    EXPECT_EQ(debug->ListBoxEnOceanCommunication->count(), 0);
    EXPECT_EQ(main->StatusBar1->PanelText(2), "");
    EXPECT_TRUE(dialogs.boxes.empty());
}

struct Refusal {
    const char* cmd;
    int32_t data;
    char mode;
    int32_t addr;
    const char* text;
};

class DaliRefusal : public Dali, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DaliRefusal, IsShownAndNothingIsSent)
{
    const Refusal& r = GetParam();
    const size_t before = PacketsFromProgram();
    const dali::DaliSendFrame frame = main->SendDaliCommand(r.cmd, r.data, r.mode, r.addr, 0);
    EXPECT_EQ(frame.AnswerStatus, 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[0].text, r.text);
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::None);
    Pump(150);
    EXPECT_EQ(PacketsFromProgram(), before);
}

namespace {

// Named by the command and its arguments: Off_s64_DataNone.
std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info)
{
    const Refusal& r = info.param;
    auto number = [](int32_t n) { return n < 0 ? std::string("None") : std::to_string(n); };
    return std::string(r.cmd) + "_" + r.mode + number(r.addr) + "_Data" + number(r.data);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Dali, DaliRefusal,
    ::testing::Values(Refusal{"GoToScene", 16, 's', 3, "ERROR: data out of range"},
                      Refusal{"SetDTR", 300, 'b', 0, "ERROR: data out of range"},
                      Refusal{"Off", -1, 's', 64, "ERROR: short or group address out of range"},
                      Refusal{"Off", -1, 'g', 16, "ERROR: short or group address out of range"},
                      Refusal{"Off", -1, 's', -1, "ERROR: short or group address not specified!"},
                      Refusal{"Off", -1, 'x', 3, "ERROR: address mode not selected"},
                      Refusal{"GoToScene", -1, 'b', 0, "ERROR: data not specified"}),
    RefusalName);

TEST_F(Dali, ResetSystemDeletesEveryShortAddress)
{
    QElapsedTimer clock;
    clock.start();
    main->ResetSystembacktofactorydefault1->trigger();
    EXPECT_GE(clock.elapsed(), 333);
    const auto commands = CommandsTaken();
    ASSERT_EQ(commands.size(), 5u);
    const std::pair<int, int> frames[] = {{0x20, 0xFF}, {0x00, 0xA1}, {0x00, 0xA5}, {0xFF, 0xB7}, {0x00, 0xA1}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(commands[i][3], frames[i].first) << i;
        EXPECT_EQ(commands[i][4], frames[i].second) << i;
        EXPECT_EQ(commands[i][2], i == 0 || i == 2 ? 0x66 : 0x00) << i;
    }
    installation.With([](sim::Model& model) {
        for (const auto& unit : model.FindController(ControllerId)->bus.gear)
            EXPECT_EQ(unit.shortAddress, sim::kNoShortAddress);
    });
}

TEST_F(Dali, FrameBytesOfTheListsAndTheTestFunction)
{
    EXPECT_EQ(main->Edit4->text(), "FF");
    EXPECT_EQ(main->Edit2->text(), "00");
    // The user picks "Grp 1" and "Recall Max Level".
    main->ComboBoxAddr->setCurrentIndex(1);
    emit main->ComboBoxAddr->activated(1);
    main->ComboBoxCmd->setCurrentIndex(5);
    emit main->ComboBoxCmd->activated(5);
    EXPECT_EQ(main->Edit4->text(), "81");
    EXPECT_EQ(main->Edit2->text(), "05");
    // Setting the index from code changes nothing shown.
    main->ComboBoxCmd->setCurrentIndex(0);
    EXPECT_EQ(main->Edit2->text(), "05");

    // "Test function" sends the shown bytes: all devices to their maximum.
    main->ComboBoxAddr->setCurrentIndex(0);
    main->ComboBoxCmd->setCurrentIndex(5);
    main->ComboBoxAddrChange(main);
    main->ButtonTestButtonfunktion->click();
    EXPECT_EQ(main->StatusBar1->PanelText(2), "Done");
    const auto commands = CommandsTaken();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0][2], 0x00);
    EXPECT_EQ(commands[0][3], 0x05);
    EXPECT_EQ(commands[0][4], 0xFF);
    EXPECT_TRUE(Traffic().contains("Sending test"));
    installation.With([](sim::Model& model) {
        for (const auto& unit : model.FindController(ControllerId)->bus.gear) EXPECT_EQ(unit.actualLevel, 254);
    });
}

TEST_F(Dali, TheCatalogueIsLoadedAtConstruction)
{
    EXPECT_EQ(dali::DaliCommandCount(main->CommandCatalogue()), 212u);
    EXPECT_EQ(main->CommandCatalogue()->Frame.Cmd, "CReadMemLoc");
    const dali::DaliCMDFrame max = main->FindDaliCommand("RecallMaxLevel");
    EXPECT_EQ(max.Base, 261);
    EXPECT_EQ(max.AMult, 512);
    EXPECT_EQ(max.Bits, 16);
    EXPECT_EQ(main->FindDaliCommand("recallmaxlevel").Bits, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

namespace {

std::vector<uint8_t> HeardTelegram(uint8_t rorg, std::vector<uint8_t> data, uint32_t sender, uint32_t destination,
                                   uint8_t status)
{
    sim::RadioTelegram t;
    t.rorg = rorg;
    t.userData = std::move(data);
    t.sender = sender;
    t.destination = destination;
    t.status = status;
    t.dbm = 60;
    return sim::EncodeEsp3(sim::MakeRadioPacket(t));
}

std::vector<uint8_t> Sealed(std::vector<uint8_t> payload)
{
    sim::Payload p{};
    std::copy(payload.begin(), payload.end(), p.begin());
    sim::SealPayload(p);
    return {p.begin(), p.end()};
}

} // namespace

// What arrives just before a command's flush is handled, not thrown away
// with the port's input; only an answer among it is dropped, as it answers
// an earlier send: here one to the very frame about to go out.
TEST_F(Dali, TelegramsArrivingJustBeforeAFlushAreHandledAndAnswersAmongThemDropped)
{
    main->Timer1->stop(); // nothing reads the port before the command's flush
    const uint32_t ownId = main->OwnId();
    std::vector<uint8_t> chunk =
        HeardTelegram(0xD1, Sealed({0x00, 0x30, 0x00, 0xA0, 0x07, 0x00, 0x01, 99}), ControllerId, ownId, 0);
    for (const auto& more : {HeardTelegram(0xF6, {0x30}, 0xFEF01234, 0xFFFFFFFF, 0x30),
                             HeardTelegram(0xD1, Sealed({0x06, 0x06}), 0x0A0B0C0D, 0xFFFFFFFF, 0)})
        chunk.insert(chunk.end(), more.begin(), more.end());
    installation.InjectRaw(chunk);
    ASSERT_TRUE(installation.WaitWritten(1000));
    // Through the pty: all of it readable at the tool's end before the command
    // starts, however late a busy machine hands it on.
    ASSERT_TRUE(
        PumpUntil([&] { return installation.UnreadByProgram() >= static_cast<int>(chunk.size()); }, 5000));

    const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    EXPECT_EQ(frame.AnswerValue, 200);
    EXPECT_EQ(SendCounter, 1u);
    ASSERT_EQ(main->ListBoxKnownButtons->count(), 1);
    EXPECT_EQ(main->ListBoxKnownButtons->item(0)->text(), "0xFEF01234 - Key 2");
    ASSERT_EQ(main->ListBoxKnownRemotes->count(), 1);
    EXPECT_EQ(main->ListBoxKnownRemotes->item(0)->text(), "0x0A0B0C0D");
    main->Timer1->start();
}

// An answer read in one chunk behind the previous command's answer stays in
// the ring when that answer is taken; the next command's flush drops it, so
// the next command waits for its own answer.
TEST_F(Dali, AnAnswerLeftInTheRingDoesNotOutliveTheFlush)
{
    installation.With([](sim::Model& model) {
        model.faults.merge = true;
        sim::Faults::LateAnswer late;
        std::copy_n(std::begin({0x00, 0x30, 0x00, 0xA0, 0x07, 0x00, 0x01, 99}), 8, late.payload.begin());
        model.faults.lateAnswers.push_back(late);
    });
    EXPECT_EQ(main->SendDaliCommand("QActualLevel", -1, 's', 7, 0).AnswerValue, 0);
    installation.With([](sim::Model& model) {
        model.faults.merge = false;
        model.faults.dropFrame = 0x07A0;
        model.faults.dropFrameAnswers = 1;
    });
    const dali::DaliSendFrame frame = main->SendDaliCommand("QActualLevel", -1, 's', 3, 0);
    EXPECT_EQ(frame.AnswerValue, 200);
    EXPECT_EQ(SendCounter, 3u); // the second command's first answer was lost on air
}

// A repeater's copies of an announcement and of a push-button's press are
// no telegrams of their own: the copy of a new controller's announcement
// does not select its line, the copy of a press adds no traffic line.
TEST_F(Dali, RepeatedAnnouncementsAndPressesAreDropped)
{
    installation.With([](sim::Model& model) { model.repeater = {true, 30, false}; });
    installation.Announce(0x0A0B0C0D);
    installation.InjectButton(0xFEF01234, 0x30, 74);
    ASSERT_TRUE(installation.WaitWritten(2000));
    Pump(300);
    ASSERT_EQ(main->ListBoxKnownRemotes->count(), 1);
    EXPECT_EQ(main->ListBoxKnownRemotes->currentRow(), -1);
    EXPECT_EQ(Traffic().filter("tester 0xFEF01234").size(), 1);
    EXPECT_EQ(main->ListBoxKnownButtons->count(), 1);
}
