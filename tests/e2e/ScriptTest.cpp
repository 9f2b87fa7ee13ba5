// The search scripts from the window: the runner, the search buttons and the stop button, through
// the serial port to the simulated controller and its DALI bus.

#include "UserInput.h"
#include "SimFixture.h"

#include "link/RepeaterCopies.h"
#include "platform/core/Resources.h"
#include "sim/DaliDecode.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <zlib.h>

#include <deque>
#include <map>
#include <set>

namespace {

using platform::MsgResult;
using Strings = std::vector<std::string>;

// A resource table of the test's own, packed as the build packs the program's.
class TestScripts {
  public:
    void AddText(long id, const std::string& text)
    {
        std::vector<unsigned char> packed(compressBound(uLong(text.size())));
        uLongf length = uLongf(packed.size());
        compress2(packed.data(), &length, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9);
        packed.resize(length);
        Add(id, std::move(packed));
    }
    void Add(long id, std::vector<unsigned char> packed)
    {
        data_.push_back(std::move(packed));
        ids_.push_back(id);
    }
    void Install()
    {
        entries_.clear();
        for (std::size_t i = 0; i < data_.size(); ++i)
            entries_.push_back({ids_[i], data_[i].data(), data_[i].size()});
        platform::InstallResourceTable({entries_.data(), entries_.size()});
    }

  private:
    std::deque<std::vector<unsigned char>> data_;
    std::vector<long> ids_;
    std::vector<platform::ResourceEntry> entries_;
};

class Scripts : public SimTest {
  protected:
    void SetUp() override
    {
        SimTest::SetUp();
        StartAndConnect();
        main->EditCurrentRemoteId->setText("0x01A2B3C4");
    }

    template <class F> decltype(auto) Bus(F&& f)
    {
        return installation.With(
            [&](sim::Model& model) { return f(model.FindController(ControllerId)->bus); });
    }

    Strings Commands()
    {
        const auto payloads =
            installation.With([](sim::Model& model) { return model.FindController(ControllerId)->commands; });
        return sim::DecodeDaliCommands(main->CommandCatalogue(), payloads);
    }

    static QStringList Lines(const QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    Strings Boxes() const
    {
        Strings texts;
        for (const RecordedBox& box : dialogs.boxes)
            texts.push_back(box.text);
        return texts;
    }

    std::set<int> PresentDevices()
    {
        std::set<int> present;
        for (int a = 0; a < 64; ++a)
            if (main->ConfigModel()->ReadString("Device" + std::to_string(a), "present", "") == "1")
                present.insert(a);
        return present;
    }

    void ExpectIdle()
    {
        EXPECT_FALSE(main->SpeedButton3->isEnabled());
        EXPECT_FALSE(main->SpeedButton5->isEnabled());
        for (QToolButton* b :
             {main->SpeedButton1, main->SpeedButton2, main->SpeedButton4, main->SpeedButton6})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(main->Timer1->isActive());
        EXPECT_TRUE(main->ProgressBar1->isHidden());
        EXPECT_FALSE(main->ScriptRunning());
    }

    void PullTheStickDuringASearch(bool sensors);
    void PullTheStickDuringTheResetBeforeASearch(bool sensors);

    TestScripts scripts;
};

TEST_F(Scripts, NewDevicesOnAnEmptyBusWithoutReset)
{
    dialogs.answers = {MsgResult::No};
    main->SpeedButton2->click();

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const RecordedBox& question = dialogs.boxes[0];
    EXPECT_EQ(question.text, "Do you want to reset all DALI Addresses (faster and recommended) ?");
    EXPECT_EQ(question.caption, platform::Application::Instance().Title());
    EXPECT_EQ(question.icon, platform::MsgIcon::None);
    EXPECT_EQ(question.buttons, platform::MsgButtons::YesNoCancel);

    const Strings defaults = {"SetDTR 1",   "StDTRFadeTime b",    "SetDTR 6",  "StDTRFadeRate b",
                              "SetDTR 0",   "SetOperatingMode b", "SetDTR 1",  "StDTRMin b",
                              "SetDTR 254", "StDTRPowerOn b",     "StDTRMax b"};
    Strings expected = defaults;
    expected.push_back("QControlGear b");
    expected.insert(expected.end(), defaults.begin(), defaults.end());
    expected.push_back("Terminate");
    EXPECT_EQ(Commands(), expected);
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(main->ConfigModel()->ReadString("Device" + std::to_string(a), "present", ""), "0");
    EXPECT_EQ(main->ComboBoxDaliDevices->count(), 0);
    EXPECT_EQ(main->ProgressBar1->value(), 0);
    ExpectIdle();
    EXPECT_TRUE(debug->ListBoxEnOceanCommunication->item(0)->text().endsWith(" running "));
    EXPECT_TRUE(debug->ListBoxScript->item(0)->text().endsWith(" EOF "));
    EXPECT_EQ(debug->ListBoxScript->item(1)->text().toStdString(),
              "-- Search new DALI devices: every device on the bus gets a short address of");
}

TEST_F(Scripts, TenNewDevicesAfterAResetGetAddressesInTheOrderOfTheirRandomAddresses)
{
    const uint32_t randoms[] = {0x900000, 0x100000, 0x500000, 0x300000, 0xA00000,
                                0x200000, 0x800000, 0x400000, 0x700000, 0x600000};
    Bus([&](sim::DaliBus& bus) {
        for (uint32_t r : randoms) {
            sim::DaliUnit& u = bus.AddGear(40);
            u.nextRandom = {r};
            u.groups = 0x24;
            u.scenes[3] = 100;
        }
        return 0;
    });
    dialogs.answers = {MsgResult::Yes};
    main->SpeedButton2->click();

    const std::vector<int> expected = {8, 0, 4, 2, 9, 1, 7, 3, 6, 5};
    Bus([&](sim::DaliBus& bus) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const sim::DaliUnit& u = bus.gear[i];
            EXPECT_EQ(u.shortAddress, expected[i]) << i;
            EXPECT_EQ(u.fadeTime, 1);
            EXPECT_EQ(u.fadeRate, 6);
            EXPECT_EQ(u.minLevel, 1);
            EXPECT_EQ(u.maxLevel, 254);
            EXPECT_EQ(u.powerOnLevel, 254);
            EXPECT_EQ(u.groups, 0);
            EXPECT_EQ(u.scenes[3], sim::kNotInScene);
            EXPECT_FALSE(u.initialising);
        }
        return 0;
    });
    QStringList items;
    for (int i = 0; i < main->ComboBoxDaliDevices->count(); ++i)
        items << main->ComboBoxDaliDevices->itemText(i);
    EXPECT_EQ(items, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(main->ComboBoxDaliDevices->currentIndex(), -1);
    EXPECT_TRUE(Lines(debug->ListBoxEnOceanCommunication).filter("Error").isEmpty());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(PresentDevices(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ExpectIdle();
}

// A repeater in range passes every answer on again, with its count raised,
// the copy often landing in a later Compare's wait, which has the same frame
// and so the same answer bytes. The copies are no answers: the search gives
// every device or sensor the address it gets without the repeater, with no
// box and the same commands. With the original out of range, the repeater's copies are
// the answers.
struct RepeaterCase {
    int radioDelayMs;
    int copyAfterMs;
    bool onlyRepeater = false;
    bool sensors = false; // the new-sensor search instead
};

class ScriptsThroughARepeater : public Scripts, public ::testing::WithParamInterface<RepeaterCase> {
  protected:
    struct Outcome {
        std::vector<int> addresses;
        std::size_t commands = 0;
    };
    Outcome SearchFiveNewUnits()
    {
        const bool sensors = GetParam().sensors;
        Bus([&](sim::DaliBus& bus) {
            bus.gear.clear();
            bus.sensors.clear();
            for (uint32_t r : {0x5A3C01u, 0x10F00Fu, 0x4B0000u, 0x2C5A5Au, 0x3000FFu})
                (sensors ? bus.AddSensor(sim::kNoShortAddress, 0xFFFFFF, 4) : bus.AddGear()).nextRandom = {r};
            return 0;
        });
        installation.With([](sim::Model& model) { model.FindController(ControllerId)->commands.clear(); });
        dialogs.answers = {MsgResult::No};
        (sensors ? main->SpeedButton4 : main->SpeedButton2)->click();
        Outcome outcome;
        outcome.commands = Commands().size();
        Bus([&](sim::DaliBus& bus) {
            for (const sim::DaliUnit& u : sensors ? bus.sensors : bus.gear)
                outcome.addresses.push_back(u.shortAddress);
            return 0;
        });
        return outcome;
    }
};

TEST_P(ScriptsThroughARepeater, EveryUnitGetsItsAddressAndNothingIsShown)
{
    const RepeaterCase c = GetParam();
    const Outcome clean = SearchFiveNewUnits();
    ASSERT_EQ(Boxes().size(), 1u); // the question alone
    // The last answers heard directly are forgotten before only the repeater
    // is heard: within the window its copies of them would be copies.
    Pump(int(enocean::RepeaterCopies::Window.count()) + 100);
    installation.With([&](sim::Model& model) {
        model.faults.answerDelayMs = c.radioDelayMs;
        model.repeater = {true, c.copyAfterMs, c.onlyRepeater};
    });
    const Outcome repeated = SearchFiveNewUnits();
    EXPECT_EQ(repeated.addresses, clean.addresses);
    EXPECT_EQ(std::set<int>(repeated.addresses.begin(), repeated.addresses.end()),
              (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(repeated.commands, clean.commands);
    EXPECT_EQ(Boxes().size(), 2u) << Boxes().back(); // the two questions alone
    EXPECT_TRUE(Lines(debug->ListBoxEnOceanCommunication).filter("Error").isEmpty());
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Delays, ScriptsThroughARepeater,
                         ::testing::Values(RepeaterCase{0, 5}, RepeaterCase{0, 30}, RepeaterCase{0, 80},
                                           RepeaterCase{0, 150}, RepeaterCase{25, 5}, RepeaterCase{25, 30},
                                           RepeaterCase{25, 80}, RepeaterCase{25, 150}, RepeaterCase{40, 5},
                                           RepeaterCase{40, 30}, RepeaterCase{40, 80}, RepeaterCase{40, 150},
                                           RepeaterCase{0, 30, true}, RepeaterCase{25, 30, true},
                                           RepeaterCase{25, 80, false, true}, RepeaterCase{40, 150, false, true},
                                           RepeaterCase{25, 30, true, true}));

// The stick is pulled in the middle of a new-device or new-sensor search: the
// failed write's box is the only one after the question, and nothing that was
// not really programmed is recorded.
void Scripts::PullTheStickDuringASearch(bool sensors)
{
    Bus([&](sim::DaliBus& bus) {
        for (uint32_t r : {0x300000u, 0x100000u, 0x200000u}) {
            if (sensors) {
                bus.AddSensor(sim::kNoShortAddress, 0xFFFFFF, 4).nextRandom = {r};
            } else {
                bus.AddGear().nextRandom = {r};
            }
        }
        return 0;
    });
    installation.With([](sim::Model& model) {
        sim::Faults* faults = &model.faults;
        model.FindController(ControllerId)->bus.onFrame =
            [faults, compares = 0](const sim::BusFrame& f, const sim::BackwardFrame&) mutable {
                if (sim::IsSpecialFrame(f, 0xA9) && ++compares == 40) faults->vanish = true;
            };
    });
    dialogs.answers = {MsgResult::No};
    (sensors ? main->SpeedButton4 : main->SpeedButton2)->click();

    ASSERT_EQ(dialogs.boxes.size(), 2u) << Boxes().back();
    EXPECT_EQ(dialogs.boxes[1].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[1].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(main->PortOpen());
    // Only addresses a unit really took are recorded present.
    const char* section = sensors ? "Sensor" : "Device";
    std::set<int> taken;
    Bus([&](sim::DaliBus& bus) {
        for (const sim::DaliUnit& u : sensors ? bus.sensors : bus.gear)
            if (u.shortAddress != sim::kNoShortAddress) taken.insert(u.shortAddress);
        return 0;
    });
    std::set<int> present;
    for (int a = 0; a < 64; ++a)
        if (main->ConfigModel()->ReadString(section + std::to_string(a), "present", "") == "1")
            present.insert(a);
    EXPECT_EQ(present, taken);
    EXPECT_LE(taken.size(), 1u);
    ExpectIdle();
}

TEST_F(Scripts, AStickPulledDuringTheDeviceSearchEndsTheRunWithItsOwnBoxAlone)
{
    PullTheStickDuringASearch(false);
}

TEST_F(Scripts, AStickPulledDuringTheSensorSearchEndsTheRunWithItsOwnBoxAlone)
{
    PullTheStickDuringASearch(true);
}

// Pulled during the reset that the user chose before the search: the failed
// write's box alone, no search on a closed port that would blame the controller.
void Scripts::PullTheStickDuringTheResetBeforeASearch(bool sensors)
{
    installation.With([](sim::Model& model) {
        sim::Faults* faults = &model.faults;
        model.FindController(ControllerId)->bus.onFrame =
            [faults](const sim::BusFrame&, const sim::BackwardFrame&) { faults->vanish = true; };
    });
    dialogs.answers = {MsgResult::Yes};
    (sensors ? main->SpeedButton4 : main->SpeedButton2)->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << Boxes().back();
    EXPECT_EQ(dialogs.boxes[1].caption, "Fehler");
    EXPECT_FALSE(main->PortOpen());
    ExpectIdle();
}

TEST_F(Scripts, AStickPulledDuringTheResetBeforeTheDeviceSearchShowsItsOwnBoxAlone)
{
    PullTheStickDuringTheResetBeforeASearch(false);
}

TEST_F(Scripts, AStickPulledDuringTheResetBeforeTheSensorSearchShowsItsOwnBoxAlone)
{
    PullTheStickDuringTheResetBeforeASearch(true);
}

TEST_F(Scripts, AQueryTheCommandLayerRefusesEndsTheRunWithItsOwnBox)
{
    // A refused command that expects no answer goes on; a refused query would
    // read as "a device answered" and so ends the run.
    scripts.AddText(1003, "SendDali('DAPC', 300, 's', 1, 0, 1)\r\n"
                          "DefineBallast(1, 0, 4)\r\n"
                          "local status = SendDali('QControlGear', 0, 's', 70, 0, 1)\r\n"
                          "DefineBallast(1, 0, 5)\r\n");
    scripts.Install();
    main->SpeedButton1->click();
    EXPECT_EQ(Boxes(), (Strings{"ERROR: data out of range", "ERROR: short or group address out of range"}));
    for (const RecordedBox& box : dialogs.boxes)
        EXPECT_EQ(box.caption, "Fehler");
    EXPECT_EQ(PresentDevices(), (std::set<int>{4}));
    EXPECT_TRUE(Commands().empty());
    ExpectIdle();
}

TEST_F(Scripts, ARunThatLoggedProblemsEndsWithOneBoxNamingTheFirstError)
{
    scripts.AddText(1003, "AddLogg(400, 'a warning')\r\n"
                          "AddLogg(300, 'a note')\r\n"
                          "AddLogg(500, 'the cause')\r\n"
                          "AddLogg(500, 'a consequence')\r\n"
                          "AddLogg(200, 'all well')\r\n");
    // A break or an unanswered query shows its own box only.
    scripts.AddText(1004, "AddLogg(500, 'a problem')\r\n"
                          "SendDali('CQBallast', 0, 's', 3, 0, 1)\r\n");
    scripts.Install();
    main->SpeedButton1->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Search finished with 2 error(s) and 1 warning(s). First: the cause");
    EXPECT_EQ(dialogs.boxes[0].caption, platform::Application::Instance().Title());
    EXPECT_TRUE(Lines(debug->ListBoxEnOceanCommunication).contains("the cause"));
    ExpectIdle();

    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    main->SpeedButton6->click();
    EXPECT_EQ(Boxes(), (Strings{"Search finished with 2 error(s) and 1 warning(s). First: the cause",
                                "No answer from the DALI controller"}));
    ExpectIdle();
}

TEST_F(Scripts, ASilentControllerEndsTheSearchForExistingDevices)
{
    main->ConfigModel()->WriteBool("Device2", "present", false);
    const std::string before = main->ConfigModel()->ToText();
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    main->SpeedButton1->click();
    EXPECT_EQ(Boxes(), (Strings{"No answer from the DALI controller"}));
    EXPECT_EQ(main->ConfigModel()->ToText(), before);
    EXPECT_EQ(main->ComboBoxDaliDevices->count(), 0);
    ExpectIdle();
}

// Each search, the two that would ask about a reset first too, refuses at
// once: no question, no run, no script in the debug window.
TEST_F(Scripts, WithThePortClosedNothingIsSearched)
{
    main->ToolButton1->click();
    debug->ListBoxScript->clear();
    const std::string before = main->ConfigModel()->ToText();
    for (QToolButton* search : {main->SpeedButton1, main->SpeedButton2, main->SpeedButton4, main->SpeedButton6}) {
        SCOPED_TRACE(search->objectName().toStdString());
        dialogs.boxes.clear();
        search->click();
        EXPECT_EQ(Boxes(), (Strings{"Port closed, nothing was searched"}));
        EXPECT_EQ(debug->ListBoxScript->count(), 0);
        ExpectIdle();
    }
    EXPECT_EQ(main->ConfigModel()->ToText(), before);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Scripts, ClosingTheWindowDuringASearchEndsItQuietly)
{
    Bus([&](sim::DaliBus& bus) {
        bus.AddGear().nextRandom = {0x400000};
        return 0;
    });
    QTimer::singleShot(300, main, [this] { main->close(); });
    dialogs.answers = {MsgResult::No};
    main->SpeedButton2->click();
    EXPECT_TRUE(platform::Application::Instance().Terminated());
    EXPECT_EQ(Boxes().size(), 1u); // the question only
    // It ended at the first query after the close, well before a whole run's 165 commands.
    EXPECT_LT(Commands().size(), 100u);
    EXPECT_TRUE(PresentDevices().size() <= 1u);
    ExpectIdle();
}

TEST_F(Scripts, TheStopButtonEndsTheScriptAfterTheSleepItIsIn)
{
    scripts.AddText(1003, "AddLogg(100, 'sleeping')\r\nSleep(3000)\r\nAddLogg(100, 'after')\r\n");
    scripts.Install();
    bool duringRun = false;
    bool afterStop = false;
    int runningLines = -1;
    QElapsedTimer sleeping;
    // The stop is pressed in the first message pump after the one that saw the
    // sleep begin: that pump lies inside the sleep, however slow the machine.
    QTimer stopper;
    stopper.setInterval(20);
    QObject::connect(&stopper, &QTimer::timeout, main, [&] {
        if (!sleeping.isValid()) {
            if (Lines(debug->ListBoxEnOceanCommunication).filter("sleeping").size() == 1) sleeping.start();
            return;
        }
        stopper.stop();
        duringRun = main->SpeedButton3->isEnabled() && main->SpeedButton5->isEnabled() &&
                    !main->SpeedButton1->isEnabled() && !main->SpeedButton2->isEnabled() &&
                    !main->SpeedButton4->isEnabled() && !main->SpeedButton6->isEnabled() &&
                    !main->Timer1->isActive();
        main->RunScript(1003); // no second run inside the first
        runningLines = Lines(debug->ListBoxEnOceanCommunication).filter(" running ").size();
        main->SpeedButton3->click();
        afterStop = !main->SpeedButton3->isEnabled() && !main->SpeedButton1->isEnabled() &&
                    !main->SpeedButton2->isEnabled() && !main->SpeedButton4->isEnabled() &&
                    !main->SpeedButton6->isEnabled();
    });
    stopper.start();
    QElapsedTimer clock;
    clock.start();
    main->SpeedButton1->click();
    ASSERT_TRUE(sleeping.isValid());
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_TRUE(duringRun);
    EXPECT_TRUE(afterStop);
    EXPECT_EQ(runningLines, 1);
    EXPECT_EQ(Boxes(), (Strings{"Break by user"}));
    EXPECT_FALSE(Lines(debug->ListBoxEnOceanCommunication).contains("after"));
    ExpectIdle();
}

// During a search the window's commands are disabled: a click on them, also
// one made while a command waits, starts nothing; the stop button acts at
// the script's next line, after the script has read its own answer. At the
// end every control is as before.
TEST_F(Scripts, DuringASearchOnlyTheStopButtonActs)
{
    Bus([](sim::DaliBus& bus) { return bus.AddGear(3).actualLevel = 77; });
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    // The query and its log on one line: no pump between them.
    scripts.AddText(
        1003,
        "local s, v = SendDali('QActualLevel', 0, 's', 3, 0, 1) AddLogg(100, 'level ' .. math.floor(v))\r\n"
        "AddLogg(100, 'after')\r\n");
    scripts.Install();
    std::map<QWidget*, bool> enabled;
    for (QWidget* w : main->findChildren<QWidget*>())
        enabled[w] = w->isEnabled();
    bool disabledDuringRun = false;
    OnceACommandIsOnAir([this, &disabledDuringRun] {
        disabledDuringRun = !main->Button5->isEnabled() && !main->ToolButton6->isEnabled() &&
                            !main->System1->menuAction()->isEnabled() &&
                            main->Programm1->menuAction()->isEnabled() && main->SpeedButton3->isEnabled() &&
                            QGuiApplication::overrideCursor() &&
                            QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        user::Click(main->Button5);           // "All max"
        user::DoubleClick(main->ToolButton6); // the transfer
        user::Click(main->ToolButton5);       // "Load"
        user::Click(main->SpeedButton2);      // another search
        user::Click(main->SpeedButton3);
    });
    user::Click(main->SpeedButton1);
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 5000));
    Pump(300);
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_EQ(Commands(), (Strings{"QActualLevel s 3"}));
    const QStringList traffic = Lines(debug->ListBoxEnOceanCommunication);
    EXPECT_TRUE(traffic.contains("level 77"));
    EXPECT_FALSE(traffic.contains("after"));
    EXPECT_EQ(Boxes(), (Strings{"Break by user"}));
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(Bus([](sim::DaliBus& bus) { return bus.GearAt(3).front()->actualLevel; }), 77);
    ExpectIdle();
    for (const auto& [w, was] : enabled)
        EXPECT_EQ(w->isEnabled(), was) << w->objectName().toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Scripts, TheRunnerShowsTheScriptItsLineAndItsErrors)
{
    scripts.AddText(1003, "local a = 5\r\nlocal b = {}\nProgress(150)\rundefinedFunction()\r\n");
    scripts.Install();
    main->SpeedButton1->click();
    EXPECT_EQ(Boxes(), (Strings{"[string \"local a = 5\r...\"]:4: attempt to call a nil value (global "
                                "'undefinedFunction')"}));
    const QStringList listing = Lines(debug->ListBoxScript);
    ASSERT_EQ(listing.size(), 5);
    EXPECT_TRUE(listing[0].endsWith(" EOF "));
    EXPECT_EQ(listing.mid(1),
              QStringList({"local a = 5", "local b = {}", "Progress(150)", "undefinedFunction()"}));
    EXPECT_EQ(debug->ListBoxScript->currentItem()->text(), "undefinedFunction()");
    const QStringList view = Lines(debug->ListBoxScriptDebugOut);
    ASSERT_GE(view.size(), 3);
    EXPECT_EQ(view.mid(0, 3), QStringList({"Line: 3", "local a = 5", "local b = "}));
    EXPECT_EQ(main->ProgressBar1->value(), 100);
    ExpectIdle();

    // A negative position shows an empty bar.
    scripts.AddText(1001, "Progress(63) Progress(-5)");
    scripts.Install();
    main->RunScript(1001);
    EXPECT_EQ(main->ProgressBar1->value(), 0);
}

TEST_F(Scripts, TheLineViewShowsTheLineThatWaits)
{
    // The two lines come within a few milliseconds: the second is drawn only
    // after the view's interval, while its Sleep runs.
    scripts.AddText(1003, "local a = 1\r\nSleep(1000)\r\n");
    scripts.Install();
    debug->show();
    // Sampled all through the run, however slow the machine: the last sample
    // falls inside the Sleep, after which the script has no line left.
    QStringList during;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, main, [&] {
        if (main->ScriptRunning()) during = Lines(debug->ListBoxScriptDebugOut);
    });
    sampler.start(50);
    main->SpeedButton1->click();
    sampler.stop();
    ASSERT_FALSE(during.isEmpty());
    EXPECT_EQ(during.first(), "Line: 1");
}

TEST_F(Scripts, ABrokenOrMissingResourceRunsNothing)
{
    scripts.Add(1003, {0x78, 0xDA, 0x01, 0x02, 0x03});
    scripts.Install();
    debug->ListBoxScript->addItem("old line");
    main->SpeedButton1->click();
    EXPECT_EQ(Boxes(), (Strings{"script decompression failed "}));
    main->SpeedButton6->click(); // 1004 is not in this table: nothing to say
    EXPECT_EQ(Boxes().size(), 1u);
    const QStringList listing = Lines(debug->ListBoxScript);
    ASSERT_EQ(listing.size(), 3);
    EXPECT_TRUE(listing[0].endsWith(" EOF "));
    EXPECT_TRUE(listing[1].endsWith(" EOF "));
    EXPECT_EQ(listing[2], "old line");
    EXPECT_TRUE(Lines(debug->ListBoxEnOceanCommunication).filter(" running ").isEmpty());
    EXPECT_TRUE(Commands().empty());
    ExpectIdle();
}

TEST_F(Scripts, LaunchersAskFirstAndCheckTheController)
{
    main->EditCurrentRemoteId->setText("");
    // Cancel ends either click at once.
    dialogs.answers = {MsgResult::Cancel, MsgResult::Cancel};
    main->SpeedButton2->click();
    main->SpeedButton4->click();
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text,
              "Do you want to reset all DALI-Sensor Addresses (faster and recommended) ?");
    EXPECT_NE(main->StatusBar1->PanelText(2), "no Remote selected");

    // Without a controller no search runs, the one for existing sensors included.
    main->ComboBoxSensor->addItem("4");
    for (QToolButton* button : {main->SpeedButton1, main->SpeedButton6}) {
        main->StatusBar1->SetPanelText(2, "");
        button->click();
        EXPECT_EQ(main->StatusBar1->PanelText(2), "no Remote selected") << button->objectName().toStdString();
    }
    dialogs.answers = {MsgResult::No};
    main->SpeedButton2->click();
    EXPECT_EQ(main->StatusBar1->PanelText(2), "no Remote selected");
    EXPECT_EQ(main->ComboBoxSensor->count(), 1);
    EXPECT_TRUE(Lines(debug->ListBoxEnOceanCommunication).filter(" running ").isEmpty());
    EXPECT_EQ(PacketsFromProgram(), 1u); // the read-version command of the connect
}

TEST_F(Scripts, YesResetsEverySensorBeforeTheNewSensorSearch)
{
    dialogs.answers = {MsgResult::Yes};
    main->SpeedButton4->click();
    EXPECT_EQ(Commands(), (Strings{"CReset b", "CTerminate", "CInitialise 0", "CPrgShortAddr 255",
                                   "CTerminate", "COff b", "CQBallast b", "CTerminate"}));
    const auto log = Bus([](sim::DaliBus& bus) { return bus.log; });
    ASSERT_GE(log.size(), 3u);
    // CReset goes out twice (the second a bus frame's time after the first,
    // both before its answer); the pause lies between it and CTerminate.
    EXPECT_GE(log[2].timeMs - log[0].timeMs, 330.0);
    EXPECT_EQ(Boxes().size(), 1u);
    ExpectIdle();
}

} // namespace
