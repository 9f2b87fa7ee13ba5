// The whole installation at once, end to end: "Write Configuration to
// devices" from a loaded file into the simulated gear and controller, and
// "Reset EnOcean configuration".

#include "UserInput.h"
#include "SimFixture.h"

#include "platform/qt/ListControls.h"
#include "sim/Controller.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

const std::string InstallationFile = Lines({
    "[System]",
    "RemoteId=0x01A2B3C4",
    "",
    "[Device0]",
    "present=1",
    "Group=3",
    "Szene0=100",
    "Szene1=255",
    "PowerOnLevel=200",
    "Sysfailure=100",
    "MinLevel=10",
    "MaxLevel=250",
    "FadeTime=3",
    "FadeRate=5",
    "",
    "[Device1]",
    "present=1",
    "",
    "[Device2]",
    "present=1",
    "Group=16",
    "Szene15=0",
    "MinLevel=20",
    "",
    "[Device5]",
    "present=0",
    "Group=2",
    "MaxLevel=100",
    "",
    "[Button0]",
    "Key=2",
    "DaliAddr=21",
    "DaliCmd=5",
    "Button=0x0019A2B3",
    "",
    "[Button3]",
    "Key=0",
    "DaliAddr=0",
    "DaliCmd=0",
    "Button=0xFF9A1234",
    "",
    "[Button4]",
    "Key=7",
    "DaliAddr=0",
    "DaliCmd=0",
    "Button=0x00000001",
    "",
    "[Button25]",
    "Key=0",
    "Button=0x00000002",
    "",
    "[Timer0]",
    "Time=3",
    "Source1=0",
    "Source2=1",
    "Source3=17",
    "DaliAddr=0",
    "DaliCmd=0",
    "",
    "[StartupTime0]",
    "StartupTime=6",
    "",
    "[Sensor4]",
    "Time=2",
    "",
});

// How a run that did not complete ends.
const std::string Unanswered = "Configuration not completely written: ";

class Transfer : public SimTest {
  protected:
    void SetUp() override
    {
        SimTest::SetUp();
        installation.With([](sim::Model& model) {
            auto& bus = model.FindController(ControllerId)->bus;
            for (uint8_t a : {0, 1, 2, 5}) {
                sim::DaliUnit& gear = bus.AddGear(a, 0x100 + a);
                gear.groups = 0xF0F0;
                gear.scenes.fill(20);
                gear.maxLevel = 99;
            }
            // A reset installation: everything the commissioning set is gone
            // but the short addresses.
            bus.ResetGear();
            bus.gear[3].maxLevel = 77; // the device at 5, which the file holds as absent
        });
    }

    void LoadFile(const std::string& text)
    {
        LoadModel(text);
        ASSERT_EQ(main->ConfigModel()->ToText(), text);
    }

    sim::Controller Controller()
    {
        return installation.With([](sim::Model& model) { return *model.FindController(ControllerId); });
    }

    sim::DaliUnit Gear(uint8_t address)
    {
        return installation.With([address](sim::Model& model) {
            return *model.FindController(ControllerId)->bus.GearAt(address).at(0);
        });
    }

    // The 16-bit frames the bus executed, in order.
    std::vector<uint32_t> Frames()
    {
        return installation.With([](sim::Model& model) {
            std::vector<uint32_t> frames;
            for (const sim::BusFrame& f : model.FindController(ControllerId)->bus.log)
                if (f.executed) frames.push_back(f.value);
            return frames;
        });
    }

    // Once the bus has executed each frame, the stick lets that many packets
    // from the program go unheard.
    void SilenceAfter(std::vector<std::pair<uint32_t, int>> triggers)
    {
        installation.With([triggers](sim::Model& model) mutable {
            sim::Faults* faults = &model.faults;
            model.FindController(ControllerId)->bus.onFrame =
                [faults, triggers](const sim::BusFrame& f, const sim::BackwardFrame&) mutable {
                    for (auto& [frame, packets] : triggers)
                        if (f.executed && f.value == frame && packets > 0) {
                            faults->silentPackets = packets;
                            packets = 0;
                        }
                };
        });
    }

    // The controller loses on air its answers to the run's DALI commands
    // numbered (from 0, in the order sent) in one of the stretches
    // [first, end). Counted by command on both sides, so that repeated
    // attempts shift nothing. Only those commands poll without waiting: a
    // long stretch then costs milliseconds per command, and an answered
    // command keeps its full wait, so that no answer of it strays late into
    // the next command's wait.
    void SilentCommands(std::vector<std::pair<int, int>> stretches)
    {
        SilentCommands([stretches](int command) {
            return std::any_of(stretches.begin(), stretches.end(),
                               [command](const auto& s) { return command >= s.first && command < s.second; });
        });
    }
    // The same for the commands for which silent(command) holds.
    void SilentCommands(const std::function<bool(int)>& silent)
    {
        installation.With([silent](sim::Model& model) {
            sim::Faults* faults = &model.faults;
            model.FindController(ControllerId)->bus.onFrame =
                [faults, silent, command = -1, last = ~0u](const sim::BusFrame& f,
                                                           const sim::BackwardFrame&) mutable {
                    if (!f.executed) return;
                    // No two commands of the run in a row carry the same frame.
                    if (f.value != last) ++command;
                    last = f.value;
                    faults->dropAnswers = silent(command) ? -1 : 0;
                };
        });
        QObject::connect(
            debug->ListBoxEnOceanCommunication->model(), &QAbstractItemModel::rowsInserted, main,
            [this, silent, command = -1](const QModelIndex&, int first, int last) mutable {
                for (int row = first; row <= last; ++row)
                    if (debug->ListBoxEnOceanCommunication->item(row)->text().startsWith("Sending "))
                        main->Polling = silent(++command)
                                            ? TFormMain::ReceivePolling{0, std::chrono::milliseconds(0)}
                                            : TFormMain::ReceivePolling{};
            });
    }

    std::vector<std::string> Boxes()
    {
        std::vector<std::string> boxes;
        for (const RecordedBox& box : dialogs.boxes)
            boxes.push_back(box.caption + ": " + box.text);
        return boxes;
    }

    static std::string Title() { return platform::Application::Instance().Title(); }

    // Loads devices 0..count-1 with a group and six settings, no two alike,
    // so that no two commands in a row carry the same frame when a SetDTR
    // without answer has its store left out.
    void LoadDevicesWithSettings(int count)
    {
        std::string file = Lines({"[System]", "RemoteId=0x01A2B3C4", ""});
        for (int a = 0; a < count; ++a)
            file += Lines({("[Device" + std::to_string(a) + "]").c_str(), "present=1", "Group=2",
                           "PowerOnLevel=200", "Sysfailure=201", "MinLevel=30", "MaxLevel=250", "FadeTime=3",
                           "FadeRate=4", ""});
        LoadFile(file);
    }
    // Runs the transfer answering the questions with answers; the number of
    // commands sent when each question came.
    std::vector<qsizetype> TransferCountingCommandsAtQuestions(std::deque<platform::MsgResult> answers)
    {
        std::vector<qsizetype> commandsAtQuestion;
        dialogs.whileBoxOpen = [&] {
            if (dialogs.boxes.back().caption != "Warning") return;
            commandsAtQuestion.push_back(debug->ListBoxEnOceanCommunication
                                             ->findItems("Sending ", Qt::MatchStartsWith | Qt::MatchCaseSensitive)
                                             .size());
        };
        debug->ListBoxEnOceanCommunication->clear();
        dialogs.answers = std::move(answers);
        main->ToolButton6Click(main);
        dialogs.whileBoxOpen = nullptr;
        return commandsAtQuestion;
    }

    QStringList DeviceList()
    {
        QStringList items;
        for (int i = 0; i < main->ComboBoxDaliDevices->count(); ++i)
            items << main->ComboBoxDaliDevices->itemText(i);
        return items;
    }
};

// The frames of one present device: groups (when stored), stored scenes,
// then the six settings.
void AppendDevice(std::vector<uint32_t>& frames, int a, std::optional<int> group, std::map<int, int> scenes,
                  std::array<int, 6> settings)
{
    const uint32_t device = uint32_t(2 * a + 1) << 8;
    if (group)
        for (int g = 0; g < 16; ++g)
            frames.push_back(device | uint32_t(g == *group ? 0x60 + g : 0x70 + g));
    for (const auto& [s, level] : scenes) {
        if (level == 255) {
            frames.push_back(device | uint32_t(0x50 + s));
        } else {
            frames.push_back(0xA300 | uint32_t(level));
            frames.push_back(device | uint32_t(0x40 + s));
        }
    }
    const uint32_t stores[] = {0x2D, 0x2C, 0x2B, 0x2A, 0x2E, 0x2F};
    for (int i = 0; i < 6; ++i) {
        frames.push_back(0xA300 | uint32_t(settings[i]));
        frames.push_back(device | stores[i]);
    }
}

TEST_F(Transfer, WritesTheFileIntoTheGearAndTheController)
{
    StartAndConnect();
    LoadFile(InstallationFile);
    main->EditCurrentRemoteId->setText("");
    platform::AppendItem(main->ComboBoxDaliDevices, "7");
    platform::AppendItem(main->ComboBoxDaliDevices, "5");
    main->ComboBoxEintrag1->setCurrentIndex(10);

    std::vector<std::pair<int, bool>> positions;
    QObject::connect(main->ProgressBar1, &QProgressBar::valueChanged, main,
                     [&](int value) { positions.emplace_back(value, !main->ProgressBar1->isHidden()); });
    const int before = main->ProgressBar1->value();
    main->WriteConfigurationtodevices1->trigger();
    installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() >= 3; },
        2000);
    Pump(100);

    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    EXPECT_EQ(DeviceList(), QStringList({"0", "1", "2"}));

    std::vector<uint32_t> expected;
    AppendDevice(expected, 0, 2, {{0, 100}, {1, 255}}, {200, 100, 10, 250, 3, 5});
    AppendDevice(expected, 1, std::nullopt, {}, {254, 254, 1, 254, 1, 6});
    AppendDevice(expected, 2, 15, {{15, 0}}, {254, 254, 20, 254, 1, 6});
    EXPECT_EQ(Frames(), expected);

    const sim::DaliUnit zero = Gear(0);
    EXPECT_EQ(zero.groups, 1 << 2);
    EXPECT_EQ(zero.scenes[0], 100);
    EXPECT_EQ(zero.scenes[1], 255);
    EXPECT_EQ(std::vector<int>({zero.powerOnLevel, zero.systemFailureLevel, zero.minLevel, zero.maxLevel,
                                zero.fadeTime, zero.fadeRate}),
              std::vector<int>({200, 100, 10, 250, 3, 5}));
    const sim::DaliUnit one = Gear(1);
    EXPECT_EQ(one.groups, 0);
    EXPECT_EQ(std::vector<int>({one.powerOnLevel, one.systemFailureLevel, one.minLevel, one.maxLevel,
                                one.fadeTime, one.fadeRate}),
              std::vector<int>({254, 254, 1, 254, 1, 6}));
    const sim::DaliUnit two = Gear(2);
    EXPECT_EQ(two.groups, 1 << 15);
    EXPECT_EQ(two.scenes[15], 0);
    EXPECT_EQ(two.minLevel, 20);
    const sim::DaliUnit five = Gear(5);
    EXPECT_EQ(five.groups, 0);
    EXPECT_EQ(five.maxLevel, 77);

    const sim::Controller controller = Controller();
    ASSERT_EQ(controller.configMessages.size(), 3u);
    for (int e = 0; e < sim::kButtonEntries; ++e) {
        if (e == 0)
            EXPECT_EQ(controller.buttonEntries[e], (sim::ButtonEntry{2, 0x0019A2B3, 0x09, 0x05}));
        else if (e == 3)
            EXPECT_EQ(controller.buttonEntries[e], (sim::ButtonEntry{0, 0xFF9A1234, 0xFF, 0x00}));
        else
            EXPECT_FALSE(controller.buttonEntries[e]) << e;
    }
    EXPECT_EQ(controller.timerEntries[0], (sim::TimerEntry{{0xFF, 0x00, 0x10}, 4, 0xFF, 0x00}));
    for (int t = 1; t < sim::kTimerEntries; ++t)
        EXPECT_FALSE(controller.timerEntries[t]) << t;
    // Startup timers and sensors are not part of the run.
    EXPECT_FALSE(controller.startupTimers[0]);
    EXPECT_FALSE(controller.sensorEntries[0]);
    EXPECT_TRUE(controller.rejected.empty());

    // The entry whose key lies beyond the list is refused and skipped.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Title() + ": No key selected",
                                                 Title() + ": " + Unanswered + "1 entries not written"}));
    EXPECT_EQ(main->ConfigModel()->ToText(), InstallationFile);
    EXPECT_EQ(main->ComboBoxEintrag2->currentIndex(), 0);

    // D = 20 + 8 + 64 = 92; the bar never shows 100 and ends hidden at 0.
    std::vector<std::pair<int, bool>> expectedPositions;
    for (int step = 0; step < 92; ++step) {
        const int position = step * 100 / 92;
        if (position != (expectedPositions.empty() ? before : expectedPositions.back().first))
            expectedPositions.emplace_back(position, true);
    }
    expectedPositions.emplace_back(0, false);
    EXPECT_EQ(positions, expectedPositions);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[positions.size() - 2], std::make_pair(98, true)); // timer entry 7
    EXPECT_NE(std::find(positions.begin(), positions.end(), std::make_pair(90, true)), positions.end());
    EXPECT_TRUE(main->ProgressBar1->isHidden());
}

TEST_F(Transfer, AStoreFollowsOnlyASetDtrThatWasSent)
{
    StartAndConnect();
    LoadFile(Lines({"[System]", "RemoteId=0x01A2B3C4", "", "[Device0]", "present=1", "FadeRate=5", "",
                    "[Device1]", "present=1", "PowerOnLevel=300", "Szene2=-4", ""}));
    main->ToolButton6Click(main);

    // Otherwise device 1 would store device 0's fade rate, still in the DTR.
    const sim::DaliUnit one = Gear(1);
    EXPECT_EQ(one.powerOnLevel, 254);
    EXPECT_EQ(one.scenes[2], 255);
    EXPECT_EQ(Gear(0).fadeRate, 5);
    for (uint32_t frame : Frames()) {
        EXPECT_NE(frame, 0x032Du);
        EXPECT_NE(frame, 0x0342u);
    }
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Fehler: ERROR: data out of range",
                                                 Title() + ": " + Unanswered + "2 command(s) refused"}));
}

// The window's commands are disabled while the run writes: a "Load" clicked
// meanwhile does nothing, and the run writes the file it started with.
TEST_F(Transfer, ALoadClickedDuringTheRunDoesNothing)
{
    StartAndConnect();
    LoadFile(Lines({"[System]", "RemoteId=0x01A2B3C4", "", "[Device0]", "present=1", "Group=1",
                    "PowerOnLevel=100", "", "[Button0]", "Key=1", "Button=0x00000011", ""}));
    const std::size_t fileRequests = dialogs.fileRequests.size();
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 40; });
    OnceACommandIsOnAir([this] { user::Click(main->ToolButton5); });
    user::Click(main->ToolButton6);
    ASSERT_FALSE(ForwardFrames().empty());
    Pump(200);
    EXPECT_EQ(dialogs.fileRequests.size(), fileRequests);
    EXPECT_EQ(Gear(0).powerOnLevel, 100);
    EXPECT_EQ(DeviceList(), QStringList({"0"}));
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->buttonEntries[0].has_value(); },
        2000));
    EXPECT_EQ(Controller().buttonEntries[0], (sim::ButtonEntry{1, 0x11, 0xFF, 0x00}));
}

// Device 0 ends with its fade rate 5 in the DTR; device 1 comes next.
const std::string TwoDevices = Lines({"[System]",
                                      "RemoteId=0x01A2B3C4",
                                      "",
                                      "[Device0]",
                                      "present=1",
                                      "FadeRate=5",
                                      "",
                                      "[Device1]",
                                      "present=1",
                                      "PowerOnLevel=200",
                                      "MinLevel=30",
                                      "",
                                      "[Device2]",
                                      "present=1",
                                      "Group=16",
                                      "",
                                      "[Button0]",
                                      "Key=1",
                                      "Button=0x00000011",
                                      "DaliAddr=0",
                                      "DaliCmd=0",
                                      ""});
constexpr uint32_t DeviceZeroLastStore = 0x012F;

TEST_F(Transfer, AStoreWaitsForTheAnswerToItsSetDtr)
{
    StartAndConnect();
    LoadFile(TwoDevices);
    // Every attempt of device 1's first SetDTR is lost; the store after it would get through.
    SilenceAfter({{DeviceZeroLastStore, 5}});
    main->ToolButton6Click(main);

    // Otherwise device 1 would take device 0's fade rate as its power-on level.
    const std::vector<uint32_t> frames = Frames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0x032Du), 0);
    EXPECT_EQ(Gear(1).powerOnLevel, 254);
    EXPECT_EQ(Gear(1).minLevel, 30); // the run goes on
    EXPECT_EQ(Gear(2).groups, 1 << 15);
    EXPECT_EQ(main->ConfigModel()->ToText(), TwoDevices);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Title() + ": " + Unanswered + "1 command(s) without answer"});
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->buttonEntries[0].has_value(); },
        2000));
}

TEST_F(Transfer, ASilentControllerIsReportedAndTheUserMayStop)
{
    // The switch to quick polls at each "Sending" line counts on the previous
    // command's answer having been read before it: each answer waits until
    // the program has read the one before.
    installation.With([](sim::Model& model) { model.faults.pacedByReads = true; });
    StartAndConnect();
    LoadFile(TwoDevices);
    // Silent from device 1's first SetDTR on.
    SilentCommands({{12, 1000}});
    dialogs.answers.push_back(platform::MsgResult::Yes);
    debug->ListBoxEnOceanCommunication->clear();
    main->ToolButton6Click(main);

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    EXPECT_EQ(dialogs.boxes[0].text, "No answer from the DALI controller. Stop writing the configuration?");
    EXPECT_EQ(dialogs.boxes[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(Boxes()[1], Title() + ": " + Unanswered + "3 command(s) without answer");
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    EXPECT_EQ(main->ProgressBar1->value(), 0);

    // Nothing after the three SetDTR: no store, no further device, no entry.
    const std::vector<uint32_t> frames = Frames();
    const auto afterDeviceZero = std::find(frames.rbegin(), frames.rend(), DeviceZeroLastStore).base();
    ASSERT_NE(afterDeviceZero, frames.begin());
    EXPECT_EQ(std::set<uint32_t>(afterDeviceZero, frames.end()),
              (std::set<uint32_t>{0xA3C8, 0xA3FE, 0xA31E}));
    Pump(150);
    EXPECT_TRUE(Controller().configMessages.empty());
    EXPECT_TRUE(debug->ListBoxEnOceanCommunication->findItems("sending  0x", Qt::MatchStartsWith).isEmpty());
}

// A controller that answers now and then must not bring the question back
// every few commands once the user chose to go on.
TEST_F(Transfer, GoingOnIsAskedAgainOnlyAfterTwentyMoreUnanswered)
{
    StartAndConnect();
    LoadDevicesWithSettings(5);
    // Every fourth command is answered.
    SilentCommands([](int command) { return command % 4 != 3; });
    const std::vector<qsizetype> commandsAtQuestion = TransferCountingCommandsAtQuestions(
        {platform::MsgResult::No, platform::MsgResult::No, platform::MsgResult::No, platform::MsgResult::Yes});

    // At the third unanswered in a row, then at every 20th unanswered since
    // the last question, the answered ones between not counted: 3 of every
    // 4 commands, so 27 or 26 commands apart. "Yes" at the fourth stops the run.
    const std::string question =
        "Warning: No answer from the DALI controller. Stop writing the configuration?";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{question, question, question, question,
                                                 Title() + ": " + Unanswered + "63 command(s) without answer"}));
    EXPECT_EQ(commandsAtQuestion, (std::vector<qsizetype>{3, 30, 57, 83}));
    EXPECT_EQ(debug->ListBoxEnOceanCommunication
                  ->findItems("Sending ", Qt::MatchStartsWith | Qt::MatchCaseSensitive)
                  .size(),
              83);
}

// A controller that answers one command in three never leaves three in a
// row unanswered: the question comes once 20 have gone unanswered since the
// run began, and again 20 after each "No".
TEST_F(Transfer, AControllerAnsweringOneCommandInThreeIsAskedAbout)
{
    StartAndConnect();
    LoadDevicesWithSettings(3);
    SilentCommands([](int command) { return command % 3 != 2; });
    const std::vector<qsizetype> commandsAtQuestion =
        TransferCountingCommandsAtQuestions({platform::MsgResult::No, platform::MsgResult::Yes});

    // 2 of every 3 commands unanswered: the 20th at command 29, the 40th at 59.
    const std::string question =
        "Warning: No answer from the DALI controller. Stop writing the configuration?";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{question, question,
                                                 Title() + ": " + Unanswered + "40 command(s) without answer"}));
    EXPECT_EQ(commandsAtQuestion, (std::vector<qsizetype>{29, 59}));
}

TEST_F(Transfer, AStickPulledDuringTheRunEndsIt)
{
    StartAndConnect();
    LoadFile(TwoDevices);
    installation.With([](sim::Model& model) {
        sim::Faults* faults = &model.faults;
        model.FindController(ControllerId)->bus.onFrame = [faults](const sim::BusFrame& f,
                                                                   const sim::BackwardFrame&) {
            if (f.value == DeviceZeroLastStore) faults->vanish = true;
        };
    });
    debug->ListBoxEnOceanCommunication->clear();
    main->ToolButton6Click(main);

    EXPECT_FALSE(main->PortOpen());
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(Boxes()[1], Title() + ": " + Unanswered + "port closed");
    // Neither the further devices nor the entries were tried.
    const auto commands = debug->ListBoxEnOceanCommunication->findItems(
        "Sending ", Qt::MatchStartsWith | Qt::MatchCaseSensitive);
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.back()->text(), "Sending StDTRFadeRate");
    EXPECT_TRUE(debug->ListBoxEnOceanCommunication->findItems("sending  0x", Qt::MatchStartsWith).isEmpty());
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    // The command in flight made no further attempts once the port had closed:
    // the one that reached the bus, at most one more whose write found it gone.
    QListWidget* lines = debug->ListBoxEnOceanCommunication;
    const int last = lines->row(commands.back());
    int attempts = 0;
    for (int row = last + 1; row < lines->count(); ++row)
        if (lines->item(row)->text().startsWith("sending (")) ++attempts;
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 2);
}

TEST_F(Transfer, ClosingTheWindowDuringTheRunEndsIt)
{
    StartAndConnect();
    LoadFile(TwoDevices);
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 40; });
    size_t framesAtClose = 0;
    OnceACommandIsOnAir([&] {
        framesAtClose = Frames().size();
        main->close();
    });
    debug->ListBoxEnOceanCommunication->clear();
    main->ToolButton6->click();

    EXPECT_TRUE(platform::Application::Instance().Terminated());
    // The command on air when the window closed was the last: no further
    // device, no entry message.
    EXPECT_GE(framesAtClose, 1u);
    EXPECT_EQ(Frames().size(), framesAtClose);
    EXPECT_TRUE(debug->ListBoxEnOceanCommunication->findItems("sending  0x", Qt::MatchStartsWith).isEmpty());
    Pump(150);
    EXPECT_TRUE(Controller().configMessages.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Transfer, EachRefusalIsShownOncePerRun)
{
    StartAndConnect();
    // Four SetDTR the frame builder refuses, two push-button entries whose
    // key lies beyond the list and three timer entries whose source does.
    LoadFile(Lines({"[System]",
                    "RemoteId=0x01A2B3C4",
                    "",
                    "[Device0]",
                    "present=1",
                    "PowerOnLevel=300",
                    "MaxLevel=-1",
                    "",
                    "[Device1]",
                    "present=1",
                    "FadeTime=256",
                    "MinLevel=-1",
                    "",
                    "[Button1]",
                    "Key=9",
                    "Button=0x00000011",
                    "",
                    "[Button2]",
                    "Key=1",
                    "Button=0x00000012",
                    "",
                    "[Button5]",
                    "Key=8",
                    "Button=0x00000013",
                    "",
                    "[Timer0]",
                    "Source1=99",
                    "",
                    "[Timer2]",
                    "Source3=99",
                    "",
                    "[Timer3]",
                    "Source2=99",
                    "",
                    "[Timer4]",
                    "Time=1",
                    ""}));
    const std::vector<std::string> boxes{"Fehler: ERROR: data out of range",
                                         "Fehler: ERROR: data not specified", Title() + ": No key selected",
                                         Title() + ": No source selected",
                                         Title() + ": " + Unanswered + "4 command(s) refused, 5 entries not written"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        dialogs.boxes.clear();
        debug->ListBoxEnOceanCommunication->clear();
        main->ToolButton6Click(main);
        EXPECT_EQ(Boxes(), boxes);
        // Each repeat is a line in the traffic list.
        for (auto [repeated, lines] : {std::pair{"ERROR: data out of range", 1},
                                       {"ERROR: data not specified", 1},
                                       {"No key selected", 1},
                                       {"No source selected", 2}})
            EXPECT_EQ(debug->ListBoxEnOceanCommunication->findItems(repeated, Qt::MatchExactly).size(), lines)
                << repeated;
    }
    // The entries that passed their checks went out.
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) {
            const sim::Controller& c = *model.FindController(ControllerId);
            return c.buttonEntries[2].has_value() && c.timerEntries[4].has_value();
        },
        2000));
    EXPECT_FALSE(Controller().buttonEntries[1]);
    EXPECT_FALSE(Controller().timerEntries[0]);
}

// Refused before anything is sent, with the reason: nothing logged, no
// progress, the window and the model as they were.
TEST_F(Transfer, WithThePortClosedOrNoControllerInTheFileNothingIsWritten)
{
    StartAndConnect();
    const std::string entries =
        Lines({"", "[Device0]", "present=1", "", "[Device1]", "present=0", "", "[Button0]", "Key=1",
               "Button=0x00000011", "", "[Timer0]", "Time=1", ""});
    const std::string noController = "The configuration names no controller, nothing was written";
    struct Case {
        const char* system;
        bool closePort;
        std::string box;
    } cases[] = {
        {"[System]", false, noController},
        {"[System]\r\nRemoteId=", false, noController},
        {"[System]\r\nRemoteId=0", false, noController},
        {"[System]\r\nRemoteId=none", false, noController},
        {"[System]\r\nRemoteId=0x01A2B3C4", true, "Port closed, nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        if (c.closePort) main->ToolButton1->click();
        LoadFile(c.system + std::string("\r\n") + entries);
        // The ID field may show a controller; the run writes to the one the file names.
        main->EditCurrentRemoteId->setText("0x01A2B3C4");
        platform::FillList(main->ComboBoxDaliDevices, {"1", "7"}, 0);
        dialogs.boxes.clear();
        debug->ListBoxEnOceanCommunication->clear();
        const uint32_t attempts = SendCounter;
        std::vector<int> positions;
        QObject::connect(main->ProgressBar1, &QProgressBar::valueChanged, main,
                         [&](int value) { positions.push_back(value); });
        main->ToolButton6->click();
        QObject::disconnect(main->ProgressBar1, nullptr, main, nullptr);

        EXPECT_EQ(Boxes(), std::vector<std::string>{Title() + ": " + c.box});
        EXPECT_EQ(SendCounter, attempts);
        EXPECT_EQ(debug->ListBoxEnOceanCommunication->count(), 0);
        EXPECT_TRUE(positions.empty());
        EXPECT_TRUE(main->ProgressBar1->isHidden());
        EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
        EXPECT_EQ(DeviceList(), QStringList({"1", "7"}));
    }
    Pump(150);
    EXPECT_TRUE(Controller().configMessages.empty());
    EXPECT_TRUE(Frames().empty());
}

// Through a repeater in range every answer reaches the stick twice, the copy
// (its repeater count raised) during a later command's wait: the copy is no
// answer to that command, so every command is answered once and nothing is
// asked.
class TransferWithRepeatedAnswers : public Transfer, public ::testing::WithParamInterface<int> {};

TEST_P(TransferWithRepeatedAnswers, EveryCommandIsWrittenOnceAndNothingIsAsked)
{
    installation.With([](sim::Model& model) {
        // Answers take about a command's wait on air, so the copy lands while a later command waits.
        model.faults.answerDelayMs = 25;
        model.repeater = {true, GetParam(), false};
    });
    StartAndConnect();
    LoadFile(InstallationFile);
    main->WriteConfigurationtodevices1->trigger();

    std::vector<uint32_t> expected;
    AppendDevice(expected, 0, 2, {{0, 100}, {1, 255}}, {200, 100, 10, 250, 3, 5});
    AppendDevice(expected, 1, std::nullopt, {}, {254, 254, 1, 254, 1, 6});
    AppendDevice(expected, 2, 15, {{15, 0}}, {254, 254, 20, 254, 1, 6});
    EXPECT_EQ(Frames(), expected);
    EXPECT_EQ(ForwardFrames(), expected);
    const sim::DaliUnit zero = Gear(0);
    EXPECT_EQ(zero.minLevel, 10);
    EXPECT_EQ(zero.maxLevel, 250);
    // The key beyond the list is refused as in a clean run; no question about a silent controller.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Title() + ": No key selected",
                                                 Title() + ": " + Unanswered + "1 entries not written"}));
    EXPECT_TRUE(
        debug->ListBoxEnOceanCommunication->findItems("--------Error----------------", Qt::MatchExactly).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Delays, TransferWithRepeatedAnswers, ::testing::Values(5, 30, 80, 150));

// --- reset of the EnOcean configuration ---

class ResetConfiguration : public Transfer {
  protected:
    void SetUp() override
    {
        Transfer::SetUp();
        StartAndConnect();
        main->EditCurrentRemoteId->setText("0x01A2B3C4");
        platform::AppendItem(main->ComboBoxSensor, "5");
        platform::AppendItem(main->ComboBoxSensor, "9");
        main->ConfigModel()->SetText(InstallationFile);
    }
};

TEST_F(ResetConfiguration, ClearsEveryEntryWithAPauseAfterEachMessage)
{
    // Something in every table first.
    main->ToolButton6Click(main);
    installation.With([](sim::Model& model) {
        auto* controller = model.FindController(ControllerId);
        controller->startupTimers[3] = sim::StartupTimerEntry{60, 0xFF, 0x00};
        controller->sensorEntries[1] = sim::SensorEntry{2, 0xFF, 0x05, 0xFF, 0x00};
    });
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() == 3; },
        2000));
    Pump(200);
    const std::string model = main->ConfigModel()->ToText();
    dialogs.boxes.clear();
    debug->ListBoxEnOceanCommunication->clear();

    // When each message is handed to the port, seen from the program: its
    // traffic line is added right before the write.
    QElapsedTimer clock;
    std::vector<qint64> logged;
    QListWidget* traffic = debug->ListBoxEnOceanCommunication;
    QObject::connect(traffic->model(), &QAbstractItemModel::rowsInserted, main, [&](const QModelIndex&, int row) {
        if (traffic->item(row)->text().startsWith("sending")) logged.push_back(clock.nsecsElapsed());
    });
    dialogs.answers.push_back(platform::MsgResult::Yes);
    clock.start();
    main->ResetEnOceanconfiguration1->trigger();
    EXPECT_GE(clock.elapsed(), 94 * 33);

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    EXPECT_EQ(dialogs.boxes[0].text,
              "IMPORTANT: This function clears all Buttons, Timers and Sensors on the device. Continue?");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(dialogs.boxes[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(dialogs.boxes[1].caption, "info");
    EXPECT_EQ(dialogs.boxes[1].text, "Reset done");
    EXPECT_EQ(dialogs.boxes[1].icon, platform::MsgIcon::Information);

    // The run takes events between its messages: the stick's answers come in
    // between, and the 94 messages go out one by one.
    EXPECT_EQ(logged.size(), 94u);

    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() == 3 + 94; },
        3000));
    const sim::Controller controller = Controller();
    std::vector<sim::Payload> expected;
    auto cleared = [&](uint8_t type, uint8_t byte1, uint8_t byte2) {
        sim::Payload p{type, byte1, byte2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        sim::SealPayload(p);
        expected.push_back(p);
    };
    for (int i = 0; i < 80; ++i)
        cleared(0x02, uint8_t(i), 0xFF);
    for (int j = 0; j < 8; ++j)
        cleared(0x0A, uint8_t(j), 0xFF);
    for (int j = 0; j < 4; ++j)
        cleared(0x0C, uint8_t(j), 0xFF);
    for (int s = 0; s < 2; ++s)
        cleared(0x0B, 0x00, uint8_t(s));
    EXPECT_EQ(
        std::vector<sim::Payload>(controller.configMessages.begin() + 3, controller.configMessages.end()),
        expected);
    EXPECT_EQ(expected[0], (sim::Payload{0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x6E}));
    EXPECT_TRUE(controller.TablesEmpty());
    EXPECT_TRUE(controller.rejected.empty());
    EXPECT_EQ(main->ConfigModel()->ToText(), model);

    // The pause lies between one write and the next.
    ASSERT_GE(logged.size(), 94u);
    for (size_t i = 1; i < 94; ++i)
        EXPECT_GE(logged[i] - logged[i - 1], 33'000'000 - 500'000) << i;
}

// The close box and Programm > Close end the run at once: nothing more is
// sent, and no box follows.
TEST_F(ResetConfiguration, ClosingTheWindowEndsTheRunAtOnce)
{
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"close box", [&] { user::CloseBox(main); }},
        {"Programm > Close", [&] { user::ChooseMenuItem(main->MainMenu1, main->Programm1, main->Close1); }},
    };
    QListWidget* traffic = debug->ListBoxEnOceanCommunication;
    const auto sent = [&] { return traffic->findItems("sending", Qt::MatchStartsWith).size(); };
    for (const auto& closer : closers) {
        SCOPED_TRACE(closer.first);
        const std::function<void()>& close = closer.second;
        platform::App().ResetTerminated();
        main->show();
        dialogs.boxes.clear();
        traffic->clear();
        dialogs.answers.push_back(platform::MsgResult::Yes);
        QElapsedTimer sinceClose;
        qsizetype sentAtClose = 0;
        QTimer::singleShot(400, main, [&] {
            close();
            sinceClose.start();
            sentAtClose = sent();
        });
        main->ResetEnOceanconfiguration1->trigger();
        ASSERT_TRUE(sinceClose.isValid());
        EXPECT_LT(sinceClose.elapsed(), 1000);
        EXPECT_TRUE(platform::App().Terminated());
        EXPECT_GT(sentAtClose, 0);
        EXPECT_LT(sentAtClose, 94);
        Pump(200);
        EXPECT_EQ(sent(), sentAtClose);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    }
}

TEST_F(ResetConfiguration, WithNoSensorListedTheRestIsClearedAndTheBoxSaysSo)
{
    platform::FillList(main->ComboBoxSensor, {}, -1);
    installation.With([](sim::Model& model) {
        model.FindController(ControllerId)->sensorEntries[0] = sim::SensorEntry{2, 0xFF, 0x05, 0xFF, 0x00};
    });
    dialogs.answers.push_back(platform::MsgResult::Yes);
    main->ResetEnOceanconfiguration1Click(main);

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].caption, "info");
    EXPECT_EQ(dialogs.boxes[1].text, "Reset done, sensors not cleared (no sensor listed)");
    EXPECT_EQ(dialogs.boxes[1].icon, platform::MsgIcon::Information);
    ASSERT_TRUE(installation.WaitUntil(
        [](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() == 92; },
        3000));
    EXPECT_TRUE(Controller().sensorEntries[0]);
}

TEST_F(ResetConfiguration, AStickLostOnTheWayIsNoResetDone)
{
    dialogs.answers.push_back(platform::MsgResult::Yes);
    std::thread puller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        installation.Vanish();
    });
    main->ResetEnOceanconfiguration1Click(main);
    puller.join();

    EXPECT_FALSE(main->PortOpen());
    std::vector<std::string> texts;
    for (const RecordedBox& box : dialogs.boxes)
        texts.push_back(box.caption);
    ASSERT_EQ(texts, (std::vector<std::string>{"Warning", "Fehler"}));
    EXPECT_EQ(dialogs.boxes[1].text.rfind("Fehlernachricht: failed with error ", 0), 0u)
        << dialogs.boxes[1].text;
}

TEST_F(ResetConfiguration, SendsNothingWhenItCannotOrMustNot)
{
    struct Case {
        const char* what;
        platform::MsgResult answer;
        bool closePort;
        const char* remote;
        QComboBox* emptied; // an entry list as before the preset
        std::vector<std::string> boxes;
    };
    const std::string title = platform::Application::Instance().Title();
    const Case cases[] = {
        {"answered No", platform::MsgResult::No, false, "0x01A2B3C4", nullptr, {"Warning"}},
        {"no controller",
         platform::MsgResult::Yes,
         false,
         "",
         nullptr,
         {"Warning", title + ": no Remote selected"}},
        {"entry lists not loaded",
         platform::MsgResult::Yes,
         false,
         "0x01A2B3C4",
         main->ComboBoxEintrag1,
         {"Warning", title + ": Entry lists not loaded, nothing was reset"}},
        {"port closed",
         platform::MsgResult::Yes,
         true,
         "0x01A2B3C4",
         nullptr,
         {"Warning", title + ": Port closed, nothing was reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        debug->ListBoxEnOceanCommunication->clear();
        main->EditCurrentRemoteId->setText(c.remote);
        if (c.emptied) c.emptied->clear();
        if (c.closePort) main->ToolButton1->click();
        dialogs.answers.push_back(c.answer);
        main->ResetEnOceanconfiguration1Click(main);
        std::vector<std::string> boxes;
        for (const RecordedBox& box : dialogs.boxes)
            boxes.push_back(box.caption == "Warning" ? box.caption : box.caption + ": " + box.text);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(debug->ListBoxEnOceanCommunication->count(), 0);
    }
    Pump(150);
    EXPECT_TRUE(Controller().configMessages.empty());
}

} // namespace
