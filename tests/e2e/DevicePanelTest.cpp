// The controller panel end to end: choosing the controller, switching, a
// device's groups and scenes, the level labels and the device settings, all
// through the serial port to the simulated controller and its DALI bus.

#include "UserInput.h"
#include "SimFixture.h"

#include "sim/Controller.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>

namespace {

using Frames = std::vector<uint32_t>;

// The DALI groups are counted from 0 as on the bus; the list's "Group n" is group n - 1.
class DevicePanel : public SimTest {
  protected:
    void SetUp() override
    {
        SimTest::SetUp();
        installation.With([](sim::Model& model) {
            auto& bus = model.FindController(ControllerId)->bus;
            bus.AddGear(3).groups = 0x0004;
            sim::DaliUnit& five = bus.AddGear(5);
            five.groups = 0x0012;
            five.scenes[2] = 128;
            bus.AddGear(7);
        });
        StartAndConnect();
        LoadModel("[System]\r\nRemoteId=0x01A2B3C4\r\n"
                  "[Device3]\r\npresent=1\r\n[Device5]\r\npresent=1\r\n"
                  "[Device7]\r\npresent=1\r\nMaxLevel=1000\r\nMinLevel=20\r\n"
                  "[Device9]\r\npresent=1\r\n");
        ASSERT_FALSE(main->GroupBoxDevice->isHidden());
        ForgetForwardFrames();
    }

    int DeviceItem(const char* address)
    {
        return main->ComboBoxDaliDevices->findText(QLatin1String(address));
    }
    // A device chosen without running the device handler.
    void SelectDevice(const char* address)
    {
        main->ComboBoxDaliDevices->setCurrentIndex(DeviceItem(address));
    }

    sim::DaliUnit Gear(uint8_t address)
    {
        return installation.With([&](sim::Model& model) {
            return *model.FindController(ControllerId)->bus.GearAt(address).front();
        });
    }

    std::string Key(const std::string& section, const std::string& key)
    {
        return main->ConfigModel()->ReadString(section, key, "<none>");
    }

    std::vector<std::string> Lines(const std::string& section)
    {
        for (const auto& s : main->ConfigModel()->Sections())
            if (s.name == section) return s.lines;
        return {};
    }

    // Replaces the edit's text as the user does: select all, type.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The six setting edits, in the order of the panel.
    void FillSettings(const std::array<const char*, 6>& values)
    {
        QLineEdit* edits[] = {main->EditPowerOnLevel, main->EditSysFailureLevel, main->EditMinLevel,
                              main->EditMaxLevel,     main->EditFadeTime,        main->EditFadeRate};
        for (size_t k = 0; k < values.size(); ++k)
            edits[k]->setText(QLatin1String(values[k]));
    }
};

Frames Repeated(uint32_t frame, int times)
{
    return Frames(size_t(times), frame);
}

Frames Join(std::initializer_list<Frames> parts)
{
    Frames all;
    for (const Frames& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// --- the controller ---

class ControllerChoice : public SimTest {
  protected:
    std::string RemoteId() { return main->ConfigModel()->ReadString("System", "RemoteId", "<none>"); }
};

TEST_F(ControllerChoice, TheEditsTextShowsThePanelAndOnlyAListClickIsRecorded)
{
    StartAndConnect();
    EXPECT_TRUE(main->GroupBoxDevice->isHidden());
    EXPECT_EQ(main->LabelMinLevel->text(), "-");

    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownRemotes->count() == 1; }, 3000));
    QListWidgetItem* item = main->ListBoxKnownRemotes->item(0);
    const QPoint at = main->ListBoxKnownRemotes->visualItemRect(item).center();
    QTest::mouseClick(main->ListBoxKnownRemotes->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    EXPECT_EQ(RemoteId(), "0x01A2B3C4");
    EXPECT_FALSE(main->GroupBoxDevice->isHidden());
    for (QPushButton* b : {main->Button4, main->Button5, main->Button8})
        EXPECT_TRUE(b->isEnabled());
    // The labels follow the edits' design texts once the panel appears.
    EXPECT_EQ(main->LabelPowerOnLevel->text(), "100%");
    EXPECT_EQ(main->LabelSysFailureLevel->text(), "100%");
    EXPECT_EQ(main->LabelMinLevel->text(), "0.10%");
    EXPECT_EQ(main->LabelMaxLevel->text(), "100%");

    // The same controller again: the text stays, the model is written anew.
    main->ConfigModel()->WriteString("System", "RemoteId", "stale");
    QTest::mouseClick(main->ListBoxKnownRemotes->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(RemoteId(), "0x01A2B3C4");

    // Emptied: hidden and disabled. Typed: shown, but the model keeps the clicked ID.
    main->EditCurrentRemoteId->selectAll();
    QTest::keyClick(main->EditCurrentRemoteId, Qt::Key_Backspace);
    EXPECT_TRUE(main->GroupBoxDevice->isHidden());
    for (QPushButton* b : {main->Button4, main->Button5, main->Button8})
        EXPECT_FALSE(b->isEnabled());
    QTest::keyClicks(main->EditCurrentRemoteId, "abc");
    EXPECT_FALSE(main->GroupBoxDevice->isHidden());
    EXPECT_EQ(RemoteId(), "0x01A2B3C4");
    main->Button4->click();
    EXPECT_EQ(main->StatusBar1->PanelText(2), "no Remote selected");
    EXPECT_TRUE(ForwardFrames().empty());
    QTest::keyClick(main->EditCurrentRemoteId, Qt::Key_Space); // "abc " shows the panel all the same
    EXPECT_FALSE(main->GroupBoxDevice->isHidden());

    // The window's own visibility plays no part.
    main->hide();
    main->EditCurrentRemoteId->setText("");
    EXPECT_TRUE(main->GroupBoxDevice->isHidden());
    main->EditCurrentRemoteId->setText("12");
    EXPECT_FALSE(main->GroupBoxDevice->isHidden());
    main->show();

    // Port closed and opened again: the panel waits for the next change of the text.
    main->ToolButton1->click();
    ASSERT_FALSE(main->PortOpen());
    EXPECT_TRUE(main->GroupBoxDevice->isHidden());
    main->ToolButton1->click();
    ASSERT_TRUE(main->PortOpen());
    EXPECT_FALSE(main->GroupBoxRemoteDevices->isHidden());
    EXPECT_TRUE(main->GroupBoxDevice->isHidden());
    EXPECT_FALSE(main->Button4->isEnabled());
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    EXPECT_FALSE(main->GroupBoxDevice->isHidden());
    EXPECT_TRUE(main->Button4->isEnabled());
}

TEST_F(ControllerChoice, TheListFollowsTheUsersSelectionAndNotTheCodes)
{
    constexpr uint32_t OtherId = 0x0A0B0C0D;
    installation.With([](sim::Model& model) { model.AddController(OtherId); });
    StartAndConnect();
    QListWidget* list = main->ListBoxKnownRemotes;
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }, 3000));
    installation.Announce(OtherId);
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 2; }, 3000));
    auto center = [&](int row) { return list->visualItemRect(list->item(row)).center(); };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, center(0));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0A0B0C0D");
    EXPECT_EQ(RemoteId(), "0x0A0B0C0D");

    // A known controller heard again is selected by code: the choice stays.
    installation.Announce(ControllerId);
    ASSERT_TRUE(PumpUntil([&] { return list->currentRow() == 0; }, 3000));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0A0B0C0D");
    // A click on the item already selected chooses it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, center(0));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");

    // Dragged onto the other item with the button held.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, center(0));
    QMouseEvent drag(QEvent::MouseMove, center(1), list->viewport()->mapToGlobal(center(1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drag);
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x0A0B0C0D");
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, center(1));
    EXPECT_EQ(RemoteId(), "0x0A0B0C0D");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
}

// --- switching ---

TEST_F(DevicePanel, SwitchingButtonsSendTheirFrames)
{
    main->Button1->click(); // no device chosen: nothing, silently
    EXPECT_TRUE(ForwardFrames().empty());
    EXPECT_TRUE(dialogs.boxes.empty());

    SelectDevice("5");
    for (QPushButton* b :
         {main->Button3, main->Button1, main->Button7, main->Button4, main->Button5, main->Button8})
        b->click();
    EXPECT_EQ(ForwardFrames(), Frames({0x0B05, 0x0B00, 0x0B06, 0xFF00, 0xFF05, 0xFF06}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DevicePanel, ShowCurrentGroupLightsTheGroupAndTheDevice)
{
    SelectDevice("7");
    main->ComboBoxGroup->setCurrentIndex(3); // "Group 3": gear 3 is in DALI group 2
    main->ButtonShowCurrentGroup->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xFF00, 0x8496, 0x0F05}));
    EXPECT_EQ(Gear(3).actualLevel, 150);
    EXPECT_EQ(Gear(5).actualLevel, 0);
    EXPECT_EQ(Gear(7).actualLevel, 254);

    ForgetForwardFrames();
    main->ComboBoxGroup->setCurrentIndex(0); // "None"
    main->ButtonShowCurrentGroup->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xFF00, 0x0F05}));

    // The group is taken at the start, the device only before the last command.
    ForgetForwardFrames();
    main->ComboBoxGroup->setCurrentIndex(3);
    QTimer::singleShot(0, main, [this] {
        SelectDevice("3");
        main->ComboBoxGroup->setCurrentIndex(6);
    });
    main->ButtonShowCurrentGroup->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xFF00, 0x8496, 0x0705}));
    EXPECT_TRUE(dialogs.boxes.empty());

    // No device: the first two go out, then the command layer refuses the last.
    ForgetForwardFrames();
    main->ComboBoxDaliDevices->setCurrentIndex(-1);
    main->ComboBoxGroup->setCurrentIndex(3);
    main->ButtonShowCurrentGroup->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xFF00, 0x8496}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "ERROR: short or group address not specified!");
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
}

TEST_F(DevicePanel, WithThePortClosedNothingIsSentAndOnlyTheMissingDeviceIsReported)
{
    main->ToolButton1->click();
    ASSERT_FALSE(main->PortOpen());
    const uint32_t attempts = SendCounter;
    SelectDevice("5");
    for (QPushButton* b : {main->Button1, main->Button3, main->Button7, main->Button4, main->Button5,
                           main->Button8, main->ButtonShowCurrentGroup})
        b->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    main->ComboBoxDaliDevices->setCurrentIndex(-1);
    main->ButtonShowCurrentGroup->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ERROR: short or group address not specified!"});
    // Nothing was written: no send attempt was made.
    EXPECT_EQ(SendCounter, attempts);
}

// --- device and group ---

TEST_F(DevicePanel, ChoosingADeviceKeepsOneGroupAndChoosingAGroupMovesIt)
{
    main->ComboBoxScene->setCurrentIndex(4);
    main->EditMaxLevel->setText("17");
    PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
    EXPECT_EQ(ForwardFrames(), Frames({0x0BC0, 0x0BC1, 0x0B74}));
    EXPECT_EQ(Gear(5).groups, 0x0002);
    EXPECT_EQ(main->ComboBoxGroup->currentText(), "Group 2");
    EXPECT_EQ(main->ComboBoxScene->currentIndex(), -1);
    const QLineEdit* edits[] = {main->EditPowerOnLevel, main->EditSysFailureLevel, main->EditMinLevel,
                                main->EditMaxLevel,     main->EditFadeTime,        main->EditFadeRate};
    const char* defaults[] = {"254", "254", "1", "254", "1", "6"};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(edits[k]->text(), defaults[k]) << k;
    EXPECT_EQ(main->LabelMaxLevel->text(), "100%");

    ForgetForwardFrames();
    PickItem(main->ComboBoxGroup, 6);
    EXPECT_EQ(ForwardFrames(), Frames({0x0BC0, 0x0BC1, 0x0B71, 0x0B65}));
    EXPECT_EQ(Gear(5).groups, 0x0020);
    EXPECT_EQ(Key("Device5", "Group"), "6");

    // The item already shown, picked again: queried, nothing moved, written again.
    ForgetForwardFrames();
    main->ConfigModel()->WriteString("Device5", "Group", "stale");
    PickItem(main->ComboBoxGroup, 6);
    EXPECT_EQ(ForwardFrames(), Frames({0x0BC0, 0x0BC1}));
    EXPECT_EQ(Key("Device5", "Group"), "6");

    ForgetForwardFrames();
    PickItem(main->ComboBoxGroup, 0); // "None": out of group 5 only
    EXPECT_EQ(ForwardFrames(), Frames({0x0BC0, 0x0BC1, 0x0B75}));
    EXPECT_EQ(Gear(5).groups, 0);
    EXPECT_EQ(Key("Device5", "Group"), "0");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DevicePanel, SettingsComeFromTheModelAsTheyStand)
{
    // A stored value longer than the edit's limit is shown whole, not cut.
    PickItem(main->ComboBoxDaliDevices, DeviceItem("7"));
    EXPECT_EQ(main->EditMaxLevel->text(), "1000");
    EXPECT_EQ(main->LabelMaxLevel->text(), "ERR");
    EXPECT_EQ(main->EditMinLevel->text(), "20");
    EXPECT_EQ(main->LabelMinLevel->text(), "0.17%");
    EXPECT_EQ(main->EditFadeRate->text(), "6");
    EXPECT_EQ(main->ComboBoxGroup->currentText(), "None");
}

TEST_F(DevicePanel, ADeviceThatDoesNotAnswerEndsInTheMessage)
{
    PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
    main->EditMinLevel->setText("33");
    main->ComboBoxScene->setCurrentIndex(1);
    ForgetForwardFrames();

    // Nobody at 9: the controller answers each query at once with status 3.
    QElapsedTimer clock;
    clock.start();
    PickItem(main->ComboBoxDaliDevices, DeviceItem("9"));
    EXPECT_LT(clock.elapsed(), 10000);
    Frames removals;
    for (uint32_t g = 0; g < 16; ++g)
        removals.push_back(0x1370 + g);
    const Frames walk = Join({{0x13C0, 0x13C1}, removals, {0x13C0, 0x13C1}});
    EXPECT_EQ(ForwardFrames(), walk);
    EXPECT_TRUE(
        debug->ListBoxEnOceanCommunication->findItems("--------Error----------------", Qt::MatchExactly)
            .isEmpty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"error doppelte Group"});
    EXPECT_EQ(main->ComboBoxGroup->currentIndex(), -1); // not the previous device's "Group 2"
    EXPECT_EQ(main->ComboBoxScene->currentIndex(), -1);
    EXPECT_EQ(main->EditMinLevel->text(), "33");

    // "Show current group" now lights no group.
    ForgetForwardFrames();
    main->ButtonShowCurrentGroup->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xFF00, 0x1305}));

    ForgetForwardFrames();
    dialogs.boxes.clear();
    PickItem(main->ComboBoxGroup, 3);
    EXPECT_EQ(ForwardFrames(), walk);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"error"});
    EXPECT_EQ(Key("Device9", "Group"), "<none>");
    // Not the user's pick: the device was never moved there.
    EXPECT_EQ(main->ComboBoxGroup->currentIndex(), -1);
}

TEST_F(DevicePanel, OneUnansweredQueryIsReadAgainAfterTheRemovals)
{
    // Every attempt of the first upper-bank query goes unanswered; the device still takes them.
    installation.With([](sim::Model& model) {
        model.faults.dropFrame = 0x0BC1;
        model.faults.dropFrameAnswers = 5;
    });
    PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
    Frames removals;
    for (uint32_t g = 0; g < 16; ++g)
        removals.push_back(0x0B70 + g);
    EXPECT_EQ(ForwardFrames(), Join({{0x0BC0}, Repeated(0x0BC1, 5), removals, {0x0BC0, 0x0BC1}}));
    EXPECT_EQ(Gear(5).groups, 0);
    EXPECT_EQ(main->ComboBoxGroup->currentText(), "None");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Input made while a command waits for its answer is ignored, with one beep:
// nothing more is sent, and the window shows what the handler left.
TEST_F(DevicePanel, InputMadeWhileACommandWaitsIsIgnored)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    QComboBox* devices = main->ComboBoxDaliDevices;
    struct Case {
        const char* name;
        QPushButton* first;
        std::function<void()> meanwhile;
        Frames frames;
    };
    const Case cases[] = {
        {"Device max running: a device wheeled, Device off, another wheeled", main->Button3,
         [&] {
             user::Wheel(devices, -1);
             user::Click(main->Button1);
             user::Wheel(devices, -1);
         },
         Frames({0x0705})},
        {"All off running: Device off, a device wheeled", main->Button4,
         [&] {
             user::Click(main->Button1);
             user::Wheel(devices, -1);
         },
         Frames({0xFF00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectDevice("3");
        beeps = 0;
        OnceACommandIsOnAir(c.meanwhile);
        user::Click(c.first);
        Pump(300); // nothing further comes
        EXPECT_EQ(ForwardFrames(), c.frames);
        EXPECT_EQ(devices->currentText(), "3");
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// Keys typed into a settings edit while the device choice waits are ignored:
// the edit shows the chosen device's value, and nothing of them is sent. The
// same for a scene level typed and stored during the scene's level query.
TEST_F(DevicePanel, ValuesTypedWhileACommandWaitsAreIgnored)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    QLineEdit* min = main->EditMinLevel;
    PickItem(main->ComboBoxDaliDevices, DeviceItem("3"));
    const int minLevelBefore = Gear(5).minLevel;

    OnceACommandIsOnAir([&] {
        user::Click(min, QPoint(min->width() - 4, min->height() / 2));
        user::Key(min, Qt::Key_Backspace);
        user::Type(min, QStringLiteral("20"));
        user::Key(min, Qt::Key_Return);
    });
    PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
    Pump(300);
    const Frames choice = ForwardFrames();
    ASSERT_FALSE(choice.empty());
    for (uint32_t frame : choice)
        EXPECT_EQ(frame >> 8, 0x0Bu) << std::hex << frame; // only device 5's own queries
    const QString shown = min->text();
    EXPECT_EQ(Gear(5).minLevel, minLevelBefore);
    EXPECT_EQ(Key("Device5", "MinLevel"), "<none>");
    EXPECT_EQ(beeps, 1);
    // What the choice shows without any input.
    PickItem(main->ComboBoxDaliDevices, DeviceItem("3"));
    PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
    EXPECT_EQ(min->text(), shown);

    beeps = 0;
    OnceACommandIsOnAir([&] {
        Type(main->EditSzenenWert, QStringLiteral("200"));
        user::Click(main->ButtonStoreScene);
    });
    PickItem(main->ComboBoxScene, 2);
    Pump(300);
    EXPECT_EQ(ForwardFrames(), Frames({0x0BB2, 0xFF12}));
    EXPECT_EQ(main->EditSzenenWert->text(), "128");
    EXPECT_EQ(Gear(5).scenes[2], 128);
    EXPECT_EQ(Key("Device5", "Szene2"), "128");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The window's close box and Programm > Close end a command waiting on a
// silent controller at once; nothing more is sent and no box follows.
TEST_F(DevicePanel, TheCloseBoxAndCloseEndAWaitingCommandAtOnce)
{
    installation.With([](sim::Model& model) { model.faults.dropAnswers = -1; });
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"close box", [&] { user::CloseBox(main); }},
        {"Programm > Close", [&] { user::ChooseMenuItem(main->MainMenu1, main->Programm1, main->Close1); }},
    };
    for (const auto& closer : closers) {
        SCOPED_TRACE(closer.first);
        const std::function<void()>& close = closer.second;
        platform::App().ResetTerminated();
        main->show();
        QElapsedTimer sinceClose;
        OnceACommandIsOnAir([&] {
            close();
            sinceClose.start();
        });
        PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
        ASSERT_TRUE(sinceClose.isValid());
        EXPECT_LT(sinceClose.elapsed(), 1000);
        EXPECT_TRUE(platform::App().Terminated());
        Pump(300);
        EXPECT_EQ(ForwardFrames(), Frames({0x0BC0}));
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// A handler that has waited half a second shows the busy cursor until it ends.
TEST_F(DevicePanel, ALongWaitShowsTheBusyCursorUntilTheHandlerEnds)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 250; });
    bool busySeen = false;
    bool busyTooSoon = false;
    OnceACommandIsOnAir([&] {
        // The first answer is still 250 ms away.
        busyTooSoon = QGuiApplication::overrideCursor() != nullptr;
        auto* watch = new QTimer(main);
        QObject::connect(watch, &QTimer::timeout, main, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            if (cursor && cursor->shape() == Qt::BusyCursor) busySeen = true;
        });
        watch->start(20);
    });
    PickItem(main->ComboBoxDaliDevices, DeviceItem("5"));
    EXPECT_FALSE(busyTooSoon);
    EXPECT_TRUE(busySeen);
    ASSERT_TRUE(PumpUntil([] { return QGuiApplication::overrideCursor() == nullptr; }, 1000));
}

// --- scenes ---

TEST_F(DevicePanel, PickingASceneShowsItsLevelAndStoringWritesTheModelFirst)
{
    SelectDevice("5");
    PickItem(main->ComboBoxScene, 2);
    EXPECT_EQ(ForwardFrames(), Frames({0x0BB2, 0xFF12}));
    EXPECT_EQ(main->EditSzenenWert->text(), "128");
    EXPECT_EQ(main->LabelSceneValuePercent->text(), "3.21%");
    EXPECT_EQ(Key("Device5", "Szene2"), "128");
    {
        GermanLocale german;
        ForgetForwardFrames();
        main->EditSzenenWert->setText("N/A");
        PickItem(main->ComboBoxScene, 2); // the item already shown, picked again
        EXPECT_EQ(ForwardFrames(), Frames({0x0BB2, 0xFF12}));
        EXPECT_EQ(main->LabelSceneValuePercent->text(), "3,21%");
    }

    // Enter stores whatever modifiers are held.
    const std::pair<const char*, Qt::KeyboardModifiers> stores[] = {
        {"200", Qt::NoModifier}, {"201", Qt::ShiftModifier}, {"202", Qt::ControlModifier | Qt::AltModifier}};
    for (const auto& [text, modifiers] : stores) {
        ForgetForwardFrames();
        Type(main->EditSzenenWert, QLatin1String(text));
        EXPECT_TRUE(ForwardFrames().empty()); // typing alone sends nothing
        PressEnter(main->EditSzenenWert, modifiers);
        const uint32_t level = uint32_t(std::stoi(text));
        EXPECT_EQ(ForwardFrames(), Frames({0xA300 + level, 0x0B42, 0xFF12})) << text;
        EXPECT_EQ(Gear(5).scenes[2], level);
        EXPECT_EQ(Key("Device5", "Szene2"), text);
    }

    // The model holds the new value before anything is sent.
    std::string keyWhileSending;
    QTimer::singleShot(0, main, [&] { keyWhileSending = Key("Device5", "Szene2"); });
    main->EditSzenenWert->setText("90");
    main->ButtonStoreScene->click();
    EXPECT_EQ(keyWhileSending, "90");
}

TEST_F(DevicePanel, StoringATextThatIsNoLevelTakesTheDeviceOutOfTheScene)
{
    SelectDevice("5");
    main->ComboBoxScene->setCurrentIndex(2);
    main->EditSzenenWert->setText("0"); // a level like any other
    main->ButtonStoreScene->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xA300, 0x0B42, 0xFF12}));
    EXPECT_EQ(Gear(5).scenes[2], 0);
    EXPECT_EQ(Key("Device5", "Szene2"), "0");

    for (const char* text : {"N/A", "error", "", "255", "300", "-5"}) {
        installation.With([](sim::Model& model) {
            model.FindController(ControllerId)->bus.GearAt(5).front()->scenes[2] = 77;
        });
        ForgetForwardFrames();
        main->EditSzenenWert->setText(QLatin1String(text));
        main->ButtonStoreScene->click();
        EXPECT_EQ(ForwardFrames(), Frames({0x0B52, 0xFF12})) << text;
        EXPECT_EQ(Gear(5).scenes[2], sim::kNotInScene) << text;
        EXPECT_EQ(Key("Device5", "Szene2"), "255") << text;
    }
}

TEST_F(DevicePanel, AnUnansweredSceneQueryShowsErrorAndNothingFollows)
{
    SelectDevice("9");
    PickItem(main->ComboBoxScene, 4);
    EXPECT_EQ(ForwardFrames(), Frames({0x13B4}));
    EXPECT_EQ(main->EditSzenenWert->text(), "error");
    EXPECT_EQ(main->LabelSceneValuePercent->text(), "ERR");
    EXPECT_EQ(Key("Device9", "Szene4"), "<none>");

    // Without a device, or without a scene, nothing happens.
    ForgetForwardFrames();
    main->ComboBoxDaliDevices->setCurrentIndex(-1);
    PickItem(main->ComboBoxScene, 4);
    main->ButtonStoreScene->click();
    SelectDevice("5");
    main->ComboBoxScene->setCurrentIndex(-1);
    main->ButtonStoreScene->click();
    EXPECT_TRUE(ForwardFrames().empty());
    EXPECT_EQ(Key("Device5", "Szene4"), "<none>");
}

TEST_F(DevicePanel, TheHiddenBarFollowsLevelsOnlyAndLeavesOtherTextsAlone)
{
    QLineEdit* edit = main->EditSzenenWert;
    QSlider* bar = main->TrackBarSceneLevel;
    edit->setText("128");
    EXPECT_EQ(bar->value(), 128);
    for (const char* text : {"error", "-", "300", "-5"}) {
        edit->setText(QLatin1String(text));
        EXPECT_EQ(edit->text(), text);
        EXPECT_EQ(bar->value(), 128) << text;
        EXPECT_EQ(main->LabelSceneValuePercent->text(), "ERR") << text;
    }
    edit->setText("255");
    EXPECT_EQ(bar->value(), 255);
    EXPECT_EQ(main->LabelSceneValuePercent->text(), "N/A");
    bar->setValue(17); // the bar moved: the edit follows
    EXPECT_EQ(edit->text(), "17");
    EXPECT_EQ(main->LabelSceneValuePercent->text(), "0.15%");
}

// --- device settings ---

TEST_F(DevicePanel, EnterInASettingEditSendsThatSetting)
{
    SelectDevice("5");
    Type(main->EditMaxLevel, "200");
    QTest::keyClick(main->EditMaxLevel, Qt::Key_Escape);
    EXPECT_TRUE(ForwardFrames().empty()); // other keys only edit
    PressEnter(main->EditMaxLevel, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(ForwardFrames(), Frames({0xA3C8, 0x0B2A}));
    EXPECT_EQ(Gear(5).maxLevel, 200);
    EXPECT_EQ(Key("Device5", "MaxLevel"), "200");

    // The fade rate's edit falls back to 1.
    ForgetForwardFrames();
    main->EditFadeRate->setText("");
    PressEnter(main->EditFadeRate);
    EXPECT_EQ(ForwardFrames(), Frames({0xA301, 0x0B2F}));
    EXPECT_EQ(Key("Device5", "FadeRate"), "1");

    // Hexadecimal and a leading blank are numbers; a trailing blank is not.
    const std::tuple<QLineEdit*, const char*, uint32_t, const char*, const char*> cases[] = {
        {main->EditPowerOnLevel, "$FE", 0xA3FE, "PowerOnLevel", "254"},
        {main->EditFadeTime, " 12", 0xA30C, "FadeTime", "12"},
        {main->EditSysFailureLevel, "12 ", 0xA3FE, "Sysfailure", "254"},
    };
    for (const auto& [edit, text, dtr, key, stored] : cases) {
        ForgetForwardFrames();
        edit->setText(QLatin1String(text));
        PressEnter(edit);
        ASSERT_EQ(ForwardFrames().size(), 2u) << text;
        EXPECT_EQ(ForwardFrames()[0], dtr) << text;
        EXPECT_EQ(Key("Device5", key), stored) << text;
    }

    // No device: nothing at all.
    ForgetForwardFrames();
    main->ComboBoxDaliDevices->setCurrentIndex(-1);
    PressEnter(main->EditMinLevel);
    EXPECT_TRUE(ForwardFrames().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A modal window that closes on the Enter press (the file dialog, a message
// box) leaves the release to the edit that gets the focus back.
TEST_F(DevicePanel, AnEnterReleaseWhosePressWentElsewhereDoesNothing)
{
    const std::string model = "[System]\r\nRemoteId=0x01A2B3C4\r\n[Device5]\r\npresent=1\r\n";
    QLineEdit* const edits[] = {main->EditSzenenWert, main->EditPowerOnLevel, main->EditSysFailureLevel,
                                main->EditMinLevel,   main->EditMaxLevel,     main->EditFadeTime,
                                main->EditFadeRate};
    QDialog dialog(main); // where the press goes
    SelectDevice("5");
    main->ComboBoxScene->setCurrentIndex(2);
    main->EditSzenenWert->setText("error");

    // "Load from File", Enter in the file dialog: the freshly loaded model stays as loaded.
    for (QLineEdit* edit : edits) {
        LoadModel(model);
        QTest::keyPress(&dialog, Qt::Key_Return);
        QTest::keyRelease(edit, Qt::Key_Return);
        EXPECT_EQ(Lines("Device5"), std::vector<std::string>{"present=1"})
            << edit->objectName().toStdString();
    }
    // The press seen, then the focus lost before the release.
    for (QLineEdit* edit : edits) {
        QTest::keyPress(edit, Qt::Key_Return);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &focusOut);
        QTest::keyRelease(edit, Qt::Key_Return);
    }
    EXPECT_TRUE(ForwardFrames().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Lines("Device5"), std::vector<std::string>{"present=1"});

    // A value out of range: the box that says so is closed with Enter, whose
    // release then reaches the edit again. One box per Enter, no more.
    dialogs.whileBoxOpen = [&] { QTest::keyPress(&dialog, Qt::Key_Return); };
    for (QLineEdit* edit : edits) {
        if (edit == main->EditSzenenWert) continue; // stores any text
        edit->setText("300");
        dialogs.boxes.clear();
        PressEnter(edit);
        QTest::keyRelease(edit, Qt::Key_Return);
        EXPECT_EQ(dialogs.boxes.size(), 1u) << edit->objectName().toStdString();
    }
    EXPECT_TRUE(ForwardFrames().empty());

    // Enter pressed and released in the edit still acts.
    main->EditMaxLevel->setText("200");
    PressEnter(main->EditMaxLevel);
    EXPECT_EQ(ForwardFrames(), Frames({0xA3C8, 0x0B2A}));
}

TEST_F(DevicePanel, SetAllForTheCurrentDevice)
{
    main->Button2->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"No device slected"});
    EXPECT_TRUE(ForwardFrames().empty());

    SelectDevice("5");
    FillSettings({"200", "180", "10", "230", "4", "9"});
    main->Button2->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xA3C8, 0x0B2D, 0xA3B4, 0x0B2C, 0xA30A, 0x0B2B, 0xA3E6, 0x0B2A, 0xA304,
                                       0x0B2E, 0xA309, 0x0B2F}));
    const sim::DaliUnit five = Gear(5);
    EXPECT_EQ(five.powerOnLevel, 200);
    EXPECT_EQ(five.systemFailureLevel, 180);
    EXPECT_EQ(five.minLevel, 10);
    EXPECT_EQ(five.maxLevel, 230);
    EXPECT_EQ(five.fadeTime, 4);
    EXPECT_EQ(five.fadeRate, 9);
    EXPECT_EQ(Lines("Device5"),
              (std::vector<std::string>{"present=1", "PowerOnLevel=200", "Sysfailure=180", "MinLevel=10",
                                        "MaxLevel=230", "FadeTime=4", "FadeRate=9"}));
}

TEST_F(DevicePanel, AnEnterDuringSetAllIsIgnored)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 40; });
    SelectDevice("5");
    FillSettings({"200", "180", "10", "230", "4", "9"});
    // While the power-on level's SetDTR waits, the user enters a new maximum.
    OnceACommandIsOnAir([&] {
        Type(main->EditMaxLevel, QStringLiteral("150"));
        user::Key(main->EditMaxLevel, Qt::Key_Return);
    });
    user::Click(main->Button2);
    Pump(200);
    EXPECT_EQ(ForwardFrames(), Frames({0xA3C8, 0x0B2D, 0xA3B4, 0x0B2C, 0xA30A, 0x0B2B, 0xA3E6, 0x0B2A, 0xA304,
                                       0x0B2E, 0xA309, 0x0B2F}));
    const sim::DaliUnit five = Gear(5);
    EXPECT_EQ(five.powerOnLevel, 200);
    EXPECT_EQ(five.maxLevel, 230);
    EXPECT_EQ(main->EditMaxLevel->text(), "230");
    EXPECT_EQ(Lines("Device5"),
              (std::vector<std::string>{"present=1", "PowerOnLevel=200", "Sysfailure=180", "MinLevel=10",
                                        "MaxLevel=230", "FadeTime=4", "FadeRate=9"}));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DevicePanel, ASettingOutsideTheDtrIsRefusedAndTheOthersGoOn)
{
    SelectDevice("5");
    main->EditMinLevel->setText("300");
    main->Button2->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "ERROR: Min Level out of range (0 to 255)");
    EXPECT_EQ(dialogs.boxes[0].caption, "Fehler");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::None);
    EXPECT_EQ(ForwardFrames(),
              Frames({0xA3FE, 0x0B2D, 0xA3FE, 0x0B2C, 0xA3FE, 0x0B2A, 0xA301, 0x0B2E, 0xA306, 0x0B2F}));
    EXPECT_EQ(Gear(5).minLevel, 1);
    EXPECT_EQ(Key("Device5", "MinLevel"), "<none>");
    EXPECT_EQ(Key("Device5", "MaxLevel"), "254");

    // A value loaded from the file is checked the same way.
    ForgetForwardFrames();
    dialogs.boxes.clear();
    PickItem(main->ComboBoxDaliDevices, DeviceItem("7"));
    ForgetForwardFrames();
    PressEnter(main->EditMaxLevel);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ERROR: Max Level out of range (0 to 255)"});
    EXPECT_TRUE(ForwardFrames().empty());
    EXPECT_EQ(Key("Device7", "MaxLevel"), "1000");
}

TEST_F(DevicePanel, SetAllForTheCompleteSystemBroadcastsAndFillsAllSections)
{
    main->ComboBoxDaliDevices->setCurrentIndex(-1); // not needed
    main->EditPowerOnLevel->setText("100");
    main->EditFadeTime->setText("-5"); // refused: neither sent nor written
    // An edit changed while the commands are under way does not reach the model.
    QTimer::singleShot(0, main, [this] { main->EditPowerOnLevel->setText("99"); });
    main->Button6->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ERROR: Fade Time out of range (0 to 255)"});
    EXPECT_EQ(ForwardFrames(),
              Frames({0xA364, 0xFF2D, 0xA3FE, 0xFF2C, 0xA301, 0xFF2B, 0xA3FE, 0xFF2A, 0xA306, 0xFF2F}));
    EXPECT_EQ(Gear(3).powerOnLevel, 100);
    EXPECT_EQ(Gear(7).powerOnLevel, 100);
    for (int a = 0; a < 64; ++a) {
        const std::string section = "Device" + std::to_string(a);
        EXPECT_EQ(Key(section, "PowerOnLevel"), "100") << a;
        EXPECT_EQ(Key(section, "Sysfailure"), "254") << a;
        EXPECT_EQ(Key(section, "FadeTime"), "<none>") << a;
        EXPECT_EQ(Key(section, "FadeRate"), "6") << a;
    }
    EXPECT_EQ(Key("Device63", "present"), "<none>");
}

TEST_F(DevicePanel, AStoreGoesOutOnlyWhenItsSetDtrWasAnswered)
{
    SelectDevice("5");
    main->ComboBoxScene->setCurrentIndex(2);
    QLineEdit* edits[] = {main->EditPowerOnLevel, main->EditSysFailureLevel, main->EditMinLevel,
                          main->EditMaxLevel,     main->EditFadeTime,        main->EditFadeRate};
    const char* defaults[] = {"254", "254", "1", "254", "1", "6"};
    struct Case {
        const char* what;
        QLineEdit* edit; // gets "200"; the first SetDTR, the one of 200, is lost on every attempt
        std::function<void()> act;
        Frames frames; // what reached the controller
        const char* key;
        uint8_t sim::DaliUnit::*setting;
    };
    const Case cases[] = {
        {"Enter",
         main->EditMaxLevel,
         [&] { PressEnter(main->EditMaxLevel); },
         {},
         "MaxLevel",
         &sim::DaliUnit::maxLevel},
        {"set all for the device",
         main->EditPowerOnLevel,
         [&] { main->Button2->click(); },
         {0xA3FE, 0x0B2C, 0xA301, 0x0B2B, 0xA3FE, 0x0B2A, 0xA301, 0x0B2E, 0xA306, 0x0B2F},
         "PowerOnLevel",
         &sim::DaliUnit::powerOnLevel},
        {"set all for the system",
         main->EditPowerOnLevel,
         [&] { main->Button6->click(); },
         {0xA3FE, 0xFF2C, 0xA301, 0xFF2B, 0xA3FE, 0xFF2A, 0xA301, 0xFF2E, 0xA306, 0xFF2F},
         "PowerOnLevel",
         &sim::DaliUnit::powerOnLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 6; ++k)
            edits[k]->setText(QLatin1String(defaults[k]));
        c.edit->setText("200");
        main->ConfigModel()->WriteString("Device5", c.key, "stale");
        installation.With([](sim::Model& model) {
            sim::DaliUnit& five = *model.FindController(ControllerId)->bus.GearAt(5).front();
            five.powerOnLevel = 254;
            five.dtr0 = 99; // what a store without its SetDTR would copy
            model.faults.silentPackets = 5;
        });
        ForgetForwardFrames();
        c.act();
        EXPECT_EQ(ForwardFrames(), c.frames);
        EXPECT_EQ(Gear(5).*c.setting, 254);
        // The model records the value as before.
        EXPECT_EQ(Key("Device5", c.key), "200");
    }

    // A scene level the same way.
    main->EditSzenenWert->setText("200");
    installation.With([](sim::Model& model) {
        model.FindController(ControllerId)->bus.GearAt(5).front()->dtr0 = 99;
        model.faults.silentPackets = 5;
    });
    ForgetForwardFrames();
    main->ButtonStoreScene->click();
    EXPECT_EQ(ForwardFrames(), Frames({0xFF12}));
    EXPECT_EQ(Gear(5).scenes[2], 128);
    EXPECT_EQ(Key("Device5", "Szene2"), "200");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The gear does not hear the SetDTR and its answers are lost, while a late
// answer to an earlier command comes in: it is no answer to the SetDTR, which
// is sent again until its attempts are spent, and the store stays out.
TEST_F(DevicePanel, AnotherCommandsAnswerIsNoAnswerToASetDtr)
{
    SelectDevice("5");
    installation.With([](sim::Model& model) {
        sim::Faults* faults = &model.faults;
        sim::DaliUnit* five = model.FindController(ControllerId)->bus.GearAt(5).front();
        five->dtr0 = 99;
        faults->dropFrame = 0xA3C8;
        faults->dropFrameAnswers = -1;
        model.FindController(ControllerId)->bus.onFrame = [faults, five](const sim::BusFrame& f,
                                                                         const sim::BackwardFrame&) {
            if (f.value != 0xA3C8) return;
            five->dtr0 = 99;
            // The answer to a StDTRFadeRate of device 0.
            faults->strayAnswers.push_back({0x00, 0x30, 0x00, 0x2F, 0x01, 0x00, 0x02, 0x00});
        };
    });
    main->EditMaxLevel->setText("200");
    PressEnter(main->EditMaxLevel);
    EXPECT_EQ(ForwardFrames(), Frames({0xA3C8, 0xA3C8, 0xA3C8, 0xA3C8, 0xA3C8}));
    EXPECT_EQ(Gear(5).maxLevel, 254);
    EXPECT_EQ(Key("Device5", "MaxLevel"), "200");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DevicePanel, WithThePortClosedTheSettingsAreStillRecorded)
{
    main->ToolButton1->click();
    ASSERT_FALSE(main->PortOpen());
    const uint32_t attempts = SendCounter;
    SelectDevice("5");
    main->EditMaxLevel->setText("222");
    PressEnter(main->EditMaxLevel);
    EXPECT_EQ(Key("Device5", "MaxLevel"), "222");
    EXPECT_EQ(Key("Device5", "FadeRate"), "<none>");
    main->EditMaxLevel->setText("223");
    main->Button2->click();
    EXPECT_EQ(Key("Device5", "MaxLevel"), "223");
    EXPECT_EQ(Key("Device5", "FadeRate"), "6");
    EXPECT_EQ(SendCounter, attempts);
    EXPECT_TRUE(dialogs.boxes.empty());
}
