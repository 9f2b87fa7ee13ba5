// The controller's entries end to end: the preset of the entry lists, the
// push-button, timer, startup-timer and sensor panels through the serial port
// to the simulated controller's entry tables.

#include "UserInput.h"
#include "SimFixture.h"

#include "platform/qt/ListControls.h"
#include "sim/Controller.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Fixture for every entry test: a connected program whose controller's DALI bus holds two sensors,
// plus helpers that read the simulated controller and the program's stored configuration.
class Entries : public SimTest {
  protected:
    // Runs the base setup, adds the sensors, connects, and only then fills in the remote ID. Each
    // test therefore starts connected, with the entry lists preset.
    void SetUp() override
    {
        SimTest::SetUp();
        // The sensors are placed on the bus before StartAndConnect, so the controller has them
        // from the moment the program connects. The sensor tests rely on their order on the bus
        // (3, then 7).
        installation.With([](sim::Model& model) {
            auto& bus = model.FindController(ControllerId)->bus;
            bus.AddSensor(3, 0x111111, 1);
            bus.AddSensor(7, 0x222222, 1);
        });
        StartAndConnect();
        main->EditCurrentRemoteId->setText("0x01A2B3C4");
    }

    // The lambda returns by value, so this is a copy of the controller taken at the moment of the
    // call. Later traffic does not change it, which is why the tests call Controller() again each
    // time they want fresh contents.
    sim::Controller Controller()
    {
        return installation.With([](sim::Model& model) { return *model.FindController(ControllerId); });
    }

    // Pumps until the controller has taken n configuration messages in all.
    bool ConfigMessagesPumped(size_t n)
    {
        return PumpUntil([&] { return Controller().configMessages.size() >= n; }, 3000);
    }

    // Waits until the controller has taken n configuration messages in all.
    bool ConfigMessagesArrive(size_t n)
    {
        return installation.WaitUntil(
            [n](sim::Model& model) { return model.FindController(ControllerId)->configMessages.size() >= n; },
            2000);
    }

    // The user's choice of an item.
    static void Pick(QComboBox* list, int index) { PickItem(list, index); }

    // A failed ASSERT here only leaves this helper, not the calling test. The test then goes on
    // without the pick, and the later expectations report the failure.
    static void Pick(QComboBox* list, const char* text)
    {
        const int index = list->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        Pick(list, index);
    }

    std::string Model(const char* section, const char* key)
    {
        return main->ConfigModel()->ReadString(section, key, "<none>");
    }

    // The application title, which every refusal box must carry as its caption.
    std::string Title() { return platform::Application::Instance().Title(); }

    // Clicks the centre of the row's rectangle. visualItemRect gives viewport coordinates, so the
    // click goes to the viewport rather than to the list widget itself.
    static void ClickRow(QListWidget* list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
};

// The first round checks the lists as SetUp left them. The second round checks them after the port
// is closed and opened again. Identical counts and cleared choices in both rounds show that each
// preset clears the lists before refilling them.
TEST_F(Entries, PresetFillsTheListsOnEveryOpenWithoutDoubling)
{
    // Each round makes picks at its end, so in round 1 the expectations also prove those picks
    // were dropped.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        // Twenty entries labelled from "1", so index 19 reads "20". A doubled preset would show 40
        // here.
        EXPECT_EQ(main->ComboBoxEintrag1->count(), 20);
        EXPECT_EQ(main->ComboBoxEintrag1->itemText(19), "20");
        EXPECT_EQ(main->ComboBoxEintrag2->count(), 8);
        EXPECT_EQ(main->ComboBoxStartupTimerEntry->count(), 4);
        for (QComboBox* entries : {main->ComboBoxEintrag1, main->ComboBoxEintrag2,
                                   main->ComboBoxStartupTimerEntry, main->ComboBoxStartupZeit})
            EXPECT_EQ(entries->currentIndex(), -1) << entries->objectName().toStdString();
        // 37 items: "Not used", then Timer 1 to 16 at indices 1 to 16, then Button 1 to 20 at
        // indices 17 to 36.
        for (QComboBox* source : {main->ComboBoxQuelle1, main->ComboBoxQuelle2, main->ComboBoxQuelle3}) {
            EXPECT_EQ(source->count(), 37);
            EXPECT_EQ(source->currentText(), "Not used");
            EXPECT_EQ(source->itemText(16), "Timer 16");
            EXPECT_EQ(source->itemText(17), "Button 1");
            EXPECT_EQ(source->itemText(36), "Button 20");
        }
        // Item i stands for i × 10 seconds, except item 0, which reads "disabled". The last index,
        // 8639, gives 8639 × 10 = 86390s.
        EXPECT_EQ(main->ComboBoxStartupZeit->count(), 8640);
        EXPECT_EQ(main->ComboBoxStartupZeit->itemText(0), "disabled");
        EXPECT_EQ(main->ComboBoxStartupZeit->itemText(1), "10s");
        EXPECT_EQ(main->ComboBoxStartupZeit->itemText(8639), "86390s");

        // Choices made now are dropped by the next preset.
        Pick(main->ComboBoxEintrag1, 4);
        main->ComboBoxQuelle2->setCurrentIndex(5);
        main->ComboBoxStartupZeit->setCurrentIndex(6);
        // Two clicks on the port button close the port and open it again; the last test shows that
        // one click leaves it closed. The reopening runs the preset again.
        main->ToolButton1->click();
        main->ToolButton1->click();
        // Waits until the program has its own ID again, that is, until the connection after the
        // reopen is back. Only then does the next round check the lists.
        ASSERT_TRUE(PumpUntil([&] { return main->OwnId() != 0; }, 3000));
    }
}

// Two injected presses each add a line. The ID field takes a button's ID only through the user's
// click or key on the list, never through the program's own change of selection.
TEST_F(Entries, TheButtonListFollowsTheUsersSelectionAndNotTheCodes)
{
    QListWidget* list = main->ListBoxKnownButtons;
    // The two presses use different IDs and codes. The second press, not the first, is the one the
    // user's Down key moves to.
    installation.InjectButton(0x0019A2B3, 0x30, 60);
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }, 2000));
    installation.InjectButton(0x00ABCDEF, 0x10, 60);
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 2; }, 2000));
    // Lines added by incoming presses do not fill the ID field by themselves.
    EXPECT_EQ(main->EditCurrentButtonId->text(), "");

    ClickRow(list, 0);
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x0019A2B3");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00ABCDEF");

    // The first button pressed again: its line is selected by code, the ID stays.
    installation.InjectButton(0x0019A2B3, 0x30, 60);
    // A press repeated on the bus moves the current row to the matching line.
    ASSERT_TRUE(PumpUntil([&] { return list->currentRow() == 0; }, 2000));
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00ABCDEF");
    // A click on the line already selected takes its ID.
    ClickRow(list, 0);
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x0019A2B3");
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00ABCDEF");
    // A release over the selected line whose press the list never saw is no click.
    ClickRow(list, 1);
    installation.InjectButton(0x0019A2B3, 0x30, 60);
    ASSERT_TRUE(PumpUntil([&] { return list->currentRow() == 0; }, 2000));
    // Only the release is simulated, with no press, over the line that the program just selected.
    user::Release(list->viewport(), user::RowPoint(list, 0));
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00ABCDEF");
}

// One complete send. The chosen entry, key, address, command and ID come back in the controller's
// message, its button table and the stored configuration.
TEST_F(Entries, PushButtonEntryGoesToTheControllerAndIntoTheModel)
{
    // The ID is taken from the list by a click, so the send uses a captured ID rather than a typed
    // one.
    installation.InjectButton(0x0019A2B3, 0x30, 60);
    ASSERT_TRUE(PumpUntil([&] { return main->ListBoxKnownButtons->count() == 1; }, 2000));
    ClickRow(main->ListBoxKnownButtons, 0);
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x0019A2B3");
    EXPECT_TRUE(main->ButtonSendTaster->isEnabled());

    // Entry index 2, which the model later stores as section "Button2".
    Pick(main->ComboBoxEintrag1, 2);
    main->ComboBoxTasteAuswahl->setCurrentIndex(1);
    Pick(main->ComboBoxAddr, "Short 5");
    Pick(main->ComboBoxCmd, "Recall Max Level");
    // Edit4 and Edit2 are the bytes the address and command pick produce. They reappear as the
    // 0x09, 0x05 pair in the message and in the controller's entry.
    EXPECT_EQ(main->Edit4->text(), "09");
    EXPECT_EQ(main->Edit2->text(), "05");
    // A real click, so the button's enabled state matters here, unlike the direct handler calls in
    // later tests.
    main->ButtonSendTaster->click();

    ASSERT_TRUE(ConfigMessagesArrive(1));
    const sim::Controller controller = Controller();
    ASSERT_EQ(controller.configMessages.size(), 1u);
    // The ID 0x0019A2B3 travels low byte first, as B3 A2 19 00.
    EXPECT_EQ(controller.configMessages[0],
              (sim::Payload{0x02, 0x09, 0xB3, 0xA2, 0x19, 0x00, 0x09, 0x05, 0x71}));
    // Entry 2 of the controller's table now holds key 1, the ID, and the two bytes shown in Edit4
    // and Edit2.
    EXPECT_EQ(controller.buttonEntries[2], (sim::ButtonEntry{1, 0x0019A2B3, 0x09, 0x05}));
    EXPECT_TRUE(controller.rejected.empty());

    const auto& sections = main->ConfigModel()->Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].name, "Button2");
    // The model stores the key and the address and command as list indices, and the ID as text.
    // The controller gets bytes instead.
    EXPECT_EQ(sections[0].lines,
              (std::vector<std::string>{"Key=1", "DaliAddr=21", "DaliCmd=5", "Button=0x0019A2B3"}));

    // An ID with its highest bit set keeps its pattern; typed IDs need no list.
    main->EditCurrentButtonId->setText("0xFF9A1234");
    // Index 19, the last entry. It shows that the table's top end is reached.
    Pick(main->ComboBoxEintrag1, 19);
    main->ComboBoxTasteAuswahl->setCurrentIndex(3);
    main->ButtonSendTaster->click();
    ASSERT_TRUE(ConfigMessagesArrive(2));
    // The address and command are unchanged from the first send, so the same 0x09, 0x05 bytes
    // appear again.
    EXPECT_EQ(Controller().buttonEntries[19], (sim::ButtonEntry{3, 0xFF9A1234, 0x09, 0x05}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An entry, an address and a command picked while the bus is busy, then
// "Send": all of it ignored, with one beep; the lists show what they showed.
TEST_F(Entries, PicksAndASendWhileTheBusIsBusyAreIgnored)
{
    // A send-ready panel: the ID, entry and key are all set before the bus is made busy.
    main->EditCurrentButtonId->setText("0x0019A2B3");
    main->ComboBoxEintrag1->setCurrentIndex(1);
    main->ComboBoxTasteAuswahl->setCurrentIndex(1);
    // These are read back after the busy period to show the wheel turns changed nothing.
    const int address = main->ComboBoxAddr->currentIndex();
    const int command = main->ComboBoxCmd->currentIndex();
    // Every answer from the controller is delayed by 80 ms, which keeps a command on air long
    // enough for the user input inside the next lambda.
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    // The lambda runs while the "All off" command below waits for its answer. It turns three lists
    // by one step and clicks Send.
    OnceACommandIsOnAir([&] {
        user::Wheel(main->ComboBoxEintrag1, -1);
        user::Wheel(main->ComboBoxAddr, -1);
        user::Wheel(main->ComboBoxCmd, -1);
        user::Click(main->ButtonSendTaster);
    });
    // This command is the one the lambda's input lands on.
    user::Click(main->Button4); // "All off"
    Pump(300);
    EXPECT_EQ(main->ComboBoxEintrag1->currentIndex(), 1);
    EXPECT_EQ(main->ComboBoxAddr->currentIndex(), address);
    EXPECT_EQ(main->ComboBoxCmd->currentIndex(), command);
    EXPECT_TRUE(Controller().configMessages.empty());
    EXPECT_EQ(Model("Button2", "DaliAddr"), "<none>");
    // One beep for all four ignored actions together, not one beep each.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Entries, PushButtonEntryThatCannotBeSentIsRefusedWithAMessage)
{
    // Each case fills the panel so that exactly the check under test is the first to fail. The
    // message then names that check.
    struct Case {
        const char* what;
        const char* id;
        int entry, key, address, command;
        const char* message;
    };
    // The cases follow the order in which the checks run: ID present, ID well formed, entry, key,
    // address, command. The first case leaves everything unset, and "Missing ID" still wins.
    const Case cases[] = {
        {"empty ID, before anything else", "", -1, -1, -1, -1, "Missing ID"},
        {"ID without 0x", "0019A2B3", 0, 0, 0, 0, "Invalid ID"},
        {"ID with a trailing blank", "0x0019A2B3 ", 0, 0, 0, 0, "Invalid ID"},
        {"no entry", "0x0019A2B3", -1, 0, 0, 0, "No entry selected"},
        {"no key", "0x0019A2B3", 0, -1, 0, 0, "No key selected"},
        {"no address", "0x0019A2B3", 0, 0, -1, 0, "No DALI address selected"},
        {"no command", "0", 0, 0, 0, -1, "No DALI command selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        // A blank after the hex digits already makes the ID invalid; it is not trimmed.
        main->EditCurrentButtonId->setText(c.id);
        main->ComboBoxEintrag1->setCurrentIndex(c.entry);
        main->ComboBoxTasteAuswahl->setCurrentIndex(c.key);
        main->ComboBoxAddr->setCurrentIndex(c.address);
        main->ComboBoxCmd->setCurrentIndex(c.command);
        // The handler is called directly. With an empty ID the Send button is disabled, as the
        // load test shows, so a click could not reach it.
        main->ButtonSendTasterClick(main);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.message);
        EXPECT_EQ(dialogs.boxes[0].caption, Title());
        EXPECT_EQ(dialogs.boxes[0].icon, platform::MsgIcon::None);
        EXPECT_EQ(dialogs.boxes[0].buttons, platform::MsgButtons::Ok);
    }
    // No refused send recorded anything in the model.
    EXPECT_TRUE(main->ConfigModel()->Sections().empty());

    // "0" is a number: it goes out, after everything refused above.
    main->EditCurrentButtonId->setText("0");
    // Only the command was missing in the last case, so this makes that case's panel complete.
    main->ComboBoxCmd->setCurrentIndex(0);
    main->ButtonSendTasterClick(main);
    ASSERT_TRUE(ConfigMessagesArrive(1));
    // Gives any further, unexpected message time to arrive before the count is checked.
    Pump(100);
    const sim::Controller controller = Controller();
    ASSERT_EQ(controller.configMessages.size(), 1u);
    // Entry 0 and key 0 with ID 0. The address index 0 ("All") comes out as 0xFF, the byte Edit4
    // shows for it in the load test, and command index 0 comes out as 0x00.
    EXPECT_EQ(controller.buttonEntries[0], (sim::ButtonEntry{0, 0, 0xFF, 0x00}));
}

TEST_F(Entries, ChoosingAnEntryLoadsItAndNextKeySteps)
{
    // Three sections: one with all keys, one with only an out-of-range key, and one with no lines
    // at all.
    main->ConfigModel()->SetText("[Button4]\r\nKey=3\r\nDaliAddr=2\r\nDaliCmd=5\r\nButton=0x00ABCDEF\r\n\r\n"
                                 "[Button5]\r\nKey=9\r\n\r\n"
                                 "[Button6]\r\n\r\n");
    // Entry index 4 loads section "Button4". Key=3 picks item 3, DaliAddr=2 shows "Grp 2", and
    // DaliCmd=5 shows "Recall Max Level".
    Pick(main->ComboBoxEintrag1, 4);
    EXPECT_EQ(main->ComboBoxTasteAuswahl->currentIndex(), 3);
    EXPECT_EQ(main->ComboBoxAddr->currentText(), "Grp 2");
    EXPECT_EQ(main->ComboBoxCmd->currentText(), "Recall Max Level");
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00ABCDEF");
    EXPECT_EQ(main->Edit4->text(), "83");
    EXPECT_EQ(main->Edit2->text(), "05");

    // Missing keys load item 0 and the ID 0; a key beyond the list, no choice.
    Pick(main->ComboBoxEintrag1, 5);
    // Key=9 lies beyond the key list, so that list is left with no current item.
    EXPECT_EQ(main->ComboBoxTasteAuswahl->currentIndex(), -1);
    EXPECT_EQ(main->ComboBoxAddr->currentText(), "All");
    EXPECT_EQ(main->ComboBoxCmd->currentText(), "Off");
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0");
    // The loaded ID "0" is not empty, so Send stays enabled.
    EXPECT_TRUE(main->ButtonSendTaster->isEnabled());
    EXPECT_EQ(main->Edit4->text(), "FF");

    // No section (one without lines counts as none): the controls stay.
    main->EditCurrentButtonId->setText("0x12345678");
    // Entry 6 is a section with no lines, and entry 7 has no section. Both leave the typed ID as
    // it was.
    for (int entry : {6, 7}) {
        Pick(main->ComboBoxEintrag1, entry);
        EXPECT_EQ(main->EditCurrentButtonId->text(), "0x12345678");
    }
    // Emptying the ID is what disables Send.
    main->EditCurrentButtonId->setText("");
    EXPECT_FALSE(main->ButtonSendTaster->isEnabled());

    const struct {
        int entry, key, nextEntry, nextKey;
    } steps[] = {{19, 3, 19, 0}, {19, 1, 19, 2}, {-1, -1, 0, 0}, {2, 3, 3, 0}};
    for (const auto& s : steps) {
        main->ComboBoxEintrag1->setCurrentIndex(s.entry);
        main->ComboBoxTasteAuswahl->setCurrentIndex(s.key);
        main->ButtonNextButtonKey->click();
        EXPECT_EQ(main->ComboBoxEintrag1->currentIndex(), s.nextEntry) << s.entry << "/" << s.key;
        EXPECT_EQ(main->ComboBoxTasteAuswahl->currentIndex(), s.nextKey) << s.entry << "/" << s.key;
    }
    // Loading entries and stepping keys sent nothing to the controller.
    EXPECT_EQ(Controller().configMessages.size(), 0u);
}

TEST_F(Entries, TimerEntrySendAndLoad)
{
    // The timer panel is hidden: its handlers run by direct call.
    main->ComboBoxEintrag2->setCurrentIndex(0);
    // Source index 0 ("Not used") goes out as 0xFF, index 1 as 0x00, and index 17 ("Button 1") as
    // 0x10.
    main->ComboBoxQuelle1->setCurrentIndex(0);
    main->ComboBoxQuelle2->setCurrentIndex(1);
    main->ComboBoxQuelle3->setCurrentIndex(17);
    main->ComboBoxZeit->setCurrentIndex(3);
    // ComboBoxZeit index 3 goes out as the byte 4.
    main->ButtonSendTimerClick(main);
    ASSERT_TRUE(ConfigMessagesArrive(1));
    const sim::Controller controller = Controller();
    // The opening 0x0A and entry 0 are followed by the three source bytes and the time byte. The
    // last bytes follow from an address and command that were never picked in this test.
    EXPECT_EQ(controller.configMessages[0],
              (sim::Payload{0x0A, 0x00, 0xFF, 0x00, 0x10, 0x04, 0xFF, 0x00, 0x0A}));
    EXPECT_EQ(controller.timerEntries[0], (sim::TimerEntry{{0xFF, 0x00, 0x10}, 4, 0xFF, 0x00}));
    // The model keeps the indices as picked, not the bytes sent. Address and command are stored as
    // 0 here.
    EXPECT_EQ(
        main->ConfigModel()->ToText(),
        "[Timer0]\r\nTime=3\r\nSource1=0\r\nSource2=1\r\nSource3=17\r\nDaliAddr=0\r\nDaliCmd=0\r\n\r\n");

    // Time=253 selects an item of the time list, and Source1=40 lies beyond the 37 sources.
    // Source2 and DaliAddr are missing.
    main->ConfigModel()->SetText("[Timer7]\r\nTime=253\r\nSource1=40\r\nSource3=36\r\nDaliCmd=2\r\n\r\n");
    main->ComboBoxEintrag2->setCurrentIndex(7);
    // ComboBoxEintrag2Change is called directly because the panel is hidden. Setting the index
    // alone does not load the section.
    main->ComboBoxEintrag2Change(main);
    EXPECT_EQ(main->ComboBoxZeit->currentText(), "2 h  7 min");
    // An out-of-range source leaves its list without a choice, while the missing Source2 reads as
    // item 0, "Not used".
    EXPECT_EQ(main->ComboBoxQuelle1->currentIndex(), -1);
    EXPECT_EQ(main->ComboBoxQuelle2->currentText(), "Not used");
    EXPECT_EQ(main->ComboBoxQuelle3->currentText(), "Button 20");
    // The missing DaliAddr loads item 0, "All", which shows as FF.
    EXPECT_EQ(main->Edit4->text(), "FF");
    EXPECT_EQ(main->Edit2->text(), "02");

    // A list left without a choice refuses the send.
    main->ButtonSendTimerClick(main);
    // The first send above is refused because Source1 was left at -1 by the load. These lines then
    // remove one choice at a time.
    main->ComboBoxEintrag2->setCurrentIndex(-1);
    main->ComboBoxQuelle1->setCurrentIndex(0);
    main->ButtonSendTimerClick(main);
    main->ComboBoxEintrag2->setCurrentIndex(1);
    main->ComboBoxZeit->setCurrentIndex(-1);
    main->ButtonSendTimerClick(main);
    // Each refusal shows exactly one box, in the order the sends were made.
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, "No source selected");
    EXPECT_EQ(dialogs.boxes[1].text, "No entry selected");
    EXPECT_EQ(dialogs.boxes[2].text, "No time selected");
    Pump(100);
    EXPECT_EQ(Controller().configMessages.size(), 1u);
    // The refused send with entry -1 wrote no section named from that index.
    EXPECT_FALSE(main->ConfigModel()->SectionExists("Timer-1"));
}

TEST_F(Entries, StartupTimerEntrySendAndLoad)
{
    // Three sends. Entry 0 uses 60s, entry 1 uses "disabled", and entry 3 uses the last time, with
    // a command picked.
    Pick(main->ComboBoxStartupTimerEntry, 0);
    // Index 6 gives 6 × 10 = 60 seconds.
    main->ComboBoxStartupZeit->setCurrentIndex(6);
    main->Button9->click();
    Pick(main->ComboBoxStartupTimerEntry, 1);
    main->ComboBoxStartupZeit->setCurrentIndex(0);
    main->Button9->click();
    Pick(main->ComboBoxStartupTimerEntry, 3);
    // The last item: 8639 × 10 = 86390 seconds.
    main->ComboBoxStartupZeit->setCurrentIndex(8639);
    Pick(main->ComboBoxCmd, "DAPC 100");
    main->Button9->click();
    ASSERT_TRUE(ConfigMessagesArrive(3));
    const sim::Controller controller = Controller();
    // The 60 seconds travel as four bytes, low byte first: 0x3C, 0x00, 0x00, 0x00.
    EXPECT_EQ(controller.configMessages[0],
              (sim::Payload{0x0C, 0x00, 0x3C, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x4D}));
    // "disabled" sends 0xFF in all four time bytes.
    EXPECT_EQ(controller.configMessages[1],
              (sim::Payload{0x0C, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xB0}));
    // The 86390 seconds arrive unchanged, and "DAPC 100" reaches the controller's table as 100.
    EXPECT_EQ(controller.startupTimers[3], (sim::StartupTimerEntry{86390, 0xFE, 100}));
    // The model stores the list index (6), not the seconds.
    EXPECT_EQ(Model("StartupTime0", "StartupTime"), "6");
    EXPECT_EQ(Model("StartupTime3", "DaliCmd"), "125");

    // Choosing an entry loads it; a section without its time loads "disabled".
    main->ConfigModel()->WriteInteger("StartupTime2", "DaliAddr", 3);
    // Entry 0 loads back to "60s". Its command reads "Off", since none was picked before its send.
    Pick(main->ComboBoxStartupTimerEntry, 0);
    EXPECT_EQ(main->ComboBoxStartupZeit->currentText(), "60s");
    EXPECT_EQ(main->ComboBoxCmd->currentText(), "Off");
    // Section StartupTime2 exists only through its DaliAddr. The missing time loads item 0, and
    // DaliAddr=3 shows "Grp 3", which is 85 in Edit4.
    Pick(main->ComboBoxStartupTimerEntry, 2);
    EXPECT_EQ(main->ComboBoxStartupZeit->currentText(), "disabled");
    EXPECT_EQ(main->ComboBoxAddr->currentText(), "Grp 3");
    EXPECT_EQ(main->Edit4->text(), "85");

    // With no time chosen the send is refused, and the count below stays at the three messages
    // from before.
    main->ComboBoxStartupZeit->setCurrentIndex(-1);
    main->Button9->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "No time selected");
    Pump(100);
    EXPECT_EQ(Controller().configMessages.size(), 3u);
}

TEST_F(Entries, PortClosedEntriesAreLoggedAndRecordedButNotWritten)
{
    // One click closes the port.
    main->ToolButton1->click();
    // Counts the packets the program has written so far. Any send after this would raise the
    // count.
    const size_t before = PacketsFromProgram();
    debug->ListBoxEnOceanCommunication->clear();
    main->EditCurrentButtonId->setText("0x0019A2B3");
    main->ComboBoxEintrag1->setCurrentIndex(0);
    main->ComboBoxTasteAuswahl->setCurrentIndex(0);
    // With the port closed, the send still records the entry in the model and logs its bytes.
    main->ButtonSendTaster->click();
    EXPECT_EQ(Model("Button0", "Button"), "0x0019A2B3");
    ASSERT_EQ(debug->ListBoxEnOceanCommunication->count(), 1);
    // The logged line holds the message's bytes. The ID again appears low byte first.
    EXPECT_TRUE(debug->ListBoxEnOceanCommunication->item(0)->text().contains(" D1 02 00 B3 A2 19 00 FF 00 "));
    Pump(150);
    // The wait shows that no packet went out late.
    EXPECT_EQ(PacketsFromProgram(), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// --- the sensor panel ---

class SensorPanel : public Entries {
  protected:
    // The sensor list gets the two bus positions, as text, in the order they sit on the bus.
    void SetUp() override
    {
        Entries::SetUp();
        platform::AppendItem(main->ComboBoxSensor, "3");
        platform::AppendItem(main->ComboBoxSensor, "7");
    }

    // A copy of the frames sent on the DALI bus so far.
    std::vector<sim::BusFrame> BusLog()
    {
        return installation.With(
            [](sim::Model& model) { return model.FindController(ControllerId)->bus.log; });
    }

    // One flag per bus sensor, in bus order: sensor 3 first, then sensor 7.
    std::vector<bool> Indicators()
    {
        return installation.With([](sim::Model& model) {
            std::vector<bool> on;
            for (const sim::DaliUnit& s : model.FindController(ControllerId)->bus.sensors)
                on.push_back(s.IndicatorOn());
            return on;
        });
    }
};

TEST_F(SensorPanel, PickingASensorLightsOnlyItsIndicatorAndLoadsItsSettings)
{
    // Button12 switches on the indicator of every sensor.
    main->Button12->click();
    EXPECT_EQ(Indicators(), (std::vector<bool>{true, true}));

    // Settings are stored under the sensor's listed text, so "7" reads section "Sensor7".
    main->ConfigModel()->SetText("[Sensor7]\r\nTime=8\r\nAction1=4\r\nAction2=30\r\nAddr=2\r\n\r\n");
    // Picking the second item, "7", leaves only sensor 7's indicator lit and loads its four
    // settings.
    Pick(main->ComboBoxSensor, 1);
    EXPECT_EQ(Indicators(), (std::vector<bool>{false, true}));
    // Time=8 shows "  5 min", and Action2=30 shows "DAPC 5".
    EXPECT_EQ(main->ComboBoxZeitSensor->currentText(), "  5 min");
    EXPECT_EQ(main->ComboBoxActionOnMovement->currentText(), "Step Down");
    EXPECT_EQ(main->ComboBoxActionAfterMovementTime->currentText(), "DAPC 5");
    EXPECT_EQ(main->ComboBoxMovementAddr->currentText(), "Grp 2");

    // No stored settings: item 0 of every list, not the form's defaults.
    Pick(main->ComboBoxSensor, 0);
    // Sensor 3 has no section. Its pick moves the lit indicator and loads item 0 in each list.
    EXPECT_EQ(Indicators(), (std::vector<bool>{true, false}));
    EXPECT_EQ(main->ComboBoxZeitSensor->currentText(), "  1 min");
    EXPECT_EQ(main->ComboBoxActionOnMovement->currentText(), "Off");
    EXPECT_EQ(main->ComboBoxActionAfterMovementTime->currentText(), "Off");
    EXPECT_EQ(main->ComboBoxMovementAddr->currentText(), "All");

    // Button11 switches all indicators off.
    main->Button11->click();
    EXPECT_EQ(Indicators(), (std::vector<bool>{false, false}));
    // Every bus frame sent during these picks was 24 bits long.
    for (const sim::BusFrame& frame : BusLog())
        EXPECT_EQ(frame.bits, 24);
}

TEST_F(SensorPanel, SendSensorConfig)
{
    // Turn all indicators on before picking, as the user would.
    main->Button12->click();
    Pick(main->ComboBoxSensor, 1);
    main->ComboBoxZeitSensor->setCurrentIndex(8);
    main->ComboBoxMovementAddr->setCurrentIndex(2);
    main->ComboBoxActionOnMovement->setCurrentIndex(5);
    // Index 25 of the after-time list reads "DAPC 0", five places before "DAPC 5" at 30.
    main->ComboBoxActionAfterMovementTime->setCurrentIndex(9 + 16);
    // Button12 is pressed again after choosing, then Button10 sends. The send leaves all
    // indicators off.
    main->Button12->click();
    main->Button10->click();
    EXPECT_EQ(Indicators(), (std::vector<bool>{false, false}));

    // The controller stores the message under index 1, the sensor list's index for "7". Time index
    // 8 arrives as 10.
    ASSERT_TRUE(ConfigMessagesArrive(1));
    const sim::Controller controller = Controller();
    EXPECT_EQ(controller.configMessages[0],
              (sim::Payload{0x0B, 0x00, 0x01, 0x0A, 0x83, 0x05, 0x82, 0x00, 0x0E}));
    EXPECT_EQ(controller.sensorEntries[1], (sim::SensorEntry{10, 0x83, 0x05, 0x82, 0x00}));
    // The model keeps the list indices under the sensor's text, as in the load test.
    EXPECT_EQ(main->ConfigModel()->ToText(),
              "[Sensor7]\r\nTime=8\r\nAction1=5\r\nAction2=25\r\nAddr=2\r\n\r\n");

    // Picking it again restores the four choices.
    main->ComboBoxZeitSensor->setCurrentIndex(0);
    // Two settings are changed without sending. Re-picking the sensor must bring back the stored
    // values.
    main->ComboBoxMovementAddr->setCurrentIndex(0);
    Pick(main->ComboBoxSensor, 1);
    EXPECT_EQ(main->ComboBoxZeitSensor->currentIndex(), 8);
    EXPECT_EQ(main->ComboBoxActionAfterMovementTime->currentText(), "DAPC 0");
    EXPECT_EQ(main->ComboBoxMovementAddr->currentText(), "Grp 2");
}

TEST_F(SensorPanel, SendWithoutAChoiceInEveryListSendsNothing)
{
    // A stored index outside a list leaves it without a choice.
    main->ConfigModel()->SetText("[Sensor7]\r\nTime=300\r\nAction1=4\r\nAction2=30\r\nAddr=90\r\n\r\n");
    // Time=300 and Addr=90 lie outside their lists, so after this pick those two lists have no
    // choice.
    Pick(main->ComboBoxSensor, 1);
    // The configuration is captured before the refusals, so the checks below can show they changed
    // nothing stored.
    const std::string model = main->ConfigModel()->ToText();
    // Indicators on, so the check at the end can show that refused sends leave them lit.
    main->Button12->click();
    // Bus commands counted so far. None of the refused sends may add one.
    const size_t commands = Controller().commands.size();

    struct Case {
        const char* what;
        QComboBox* unchosen; // nullptr: no sensor
        const char* box;
    };
    // One unchosen list per case, the others all at index 1. The "no sensor" case instead clears
    // the sensor choice.
    const Case cases[] = {
        {"no sensor", nullptr, "No sensor selected"},
        {"no time", main->ComboBoxZeitSensor, "No time selected"},
        {"no action on movement", main->ComboBoxActionOnMovement, "No DALI command selected"},
        {"no action after the time", main->ComboBoxActionAfterMovementTime, "No DALI command selected"},
        {"no address", main->ComboBoxMovementAddr, "No DALI address selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        for (QComboBox* list : {main->ComboBoxZeitSensor, main->ComboBoxActionOnMovement,
                                main->ComboBoxActionAfterMovementTime, main->ComboBoxMovementAddr})
            list->setCurrentIndex(list == c.unchosen ? -1 : 1);
        // Every case other than "no sensor" needs sensor "7" chosen, so that the missing list is
        // the only failing check.
        main->ComboBoxSensor->setCurrentIndex(c.unchosen ? 1 : -1);
        main->Button10->click();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.box);
        EXPECT_EQ(dialogs.boxes[0].caption, Title());
    }
    // Waits so that a late message or command would still be counted.
    Pump(150);
    EXPECT_EQ(Controller().commands.size(), commands);
    EXPECT_EQ(Controller().configMessages.size(), 0u);
    // Unlike the accepted send, refused sends leave the indicators on.
    EXPECT_EQ(Indicators(), (std::vector<bool>{true, true}));
    EXPECT_EQ(main->ConfigModel()->ToText(), model);

    // As the picked sensor's stored settings left them: no time, no address.
    main->ComboBoxSensor->setCurrentIndex(-1);
    // Clearing the choice first makes this pick a change of index, so the stored settings load
    // again.
    Pick(main->ComboBoxSensor, 1);
    dialogs.boxes.clear();
    // Both time and address are unchosen after the load, and the time is reported first.
    main->Button10->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "No time selected");
    EXPECT_EQ(main->ConfigModel()->ToText(), model);
}

// A hold time picked while the sensor's own choice waits, then "Send Sensor
// Config": ignored; the choice shows the stored settings and nothing is sent.
TEST_F(SensorPanel, AHoldTimePickedDuringTheSensorsChoiceIsIgnored)
{
    // Sensor 3's stored settings. Its Time=1 is what the time list must show at the end.
    const std::string model = "[Sensor3]\r\nTime=1\r\nAction1=1\r\nAction2=2\r\nAddr=3\r\n\r\n";
    main->ConfigModel()->SetText(model);
    // Delayed answers keep the sensor pick's bus command on air while the user input below
    // arrives.
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    // During that command the user turns the time list and clicks "Send Sensor Config".
    OnceACommandIsOnAir([&] {
        user::Wheel(main->ComboBoxZeitSensor, -1);
        user::Click(main->Button10);
    });
    // Picking sensor "3" starts the command that the input above lands on.
    Pick(main->ComboBoxSensor, 0);
    Pump(300);
    // The time shows the stored index 1, not the turned value.
    EXPECT_EQ(main->ComboBoxZeitSensor->currentIndex(), 1);
    EXPECT_TRUE(Controller().configMessages.empty());
    EXPECT_EQ(main->ConfigModel()->ToText(), model);
    // The ignored input gives a single beep and no message box.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SensorPanel, ASensorPickedWhileSendingChangesNothingOfWhatIsSent)
{
    // A stored Sensor3 section with values different from the panel's, so a load caused by the
    // ignored pick would show.
    main->ConfigModel()->SetText("[Sensor3]\r\nTime=2\r\nAction1=1\r\nAction2=2\r\nAddr=3\r\n\r\n");
    // Sensor "7" is chosen and the four settings are set to the same values as in
    // SendSensorConfig.
    main->ComboBoxSensor->setCurrentIndex(1);
    main->ComboBoxZeitSensor->setCurrentIndex(8);
    main->ComboBoxMovementAddr->setCurrentIndex(2);
    main->ComboBoxActionOnMovement->setCurrentIndex(5);
    main->ComboBoxActionAfterMovementTime->setCurrentIndex(9 + 16);
    // Sensor "3" is picked in the list's popup while the broadcast waits for
    // its answer: ignored, the panel keeps what is being sent.
    bool picked = false;
    // The zero-delay timer fires only once the event loop runs, that is, inside the click below
    // while the send waits. It picks sensor "3" there.
    QTimer::singleShot(0, main, [&] {
        Pick(main->ComboBoxSensor, 0);
        picked = true;
    });
    // The send blocks until its answer. The timer's pick happens during it, which the assertion
    // after it checks.
    main->Button10->click();
    ASSERT_TRUE(picked);
    // Closes the popup the pick left open.
    main->ComboBoxSensor->hidePopup();
    // The panel still shows sensor "7" and its time, and the interrupted pick gave one beep.
    EXPECT_EQ(main->ComboBoxSensor->currentIndex(), 1);
    EXPECT_EQ(main->ComboBoxZeitSensor->currentIndex(), 8);
    EXPECT_EQ(beeps, 1);

    // The message equals the one from SendSensorConfig. The pick changed nothing that was sent.
    ASSERT_TRUE(ConfigMessagesArrive(1));
    EXPECT_EQ(Controller().configMessages[0],
              (sim::Payload{0x0B, 0x00, 0x01, 0x0A, 0x83, 0x05, 0x82, 0x00, 0x0E}));
    // Sensor3's stored section is untouched, and Sensor7 is added after it with the sent indices.
    EXPECT_EQ(main->ConfigModel()->ToText(),
              "[Sensor3]\r\nTime=2\r\nAction1=1\r\nAction2=2\r\nAddr=3\r\n\r\n"
              "[Sensor7]\r\nTime=8\r\nAction1=5\r\nAction2=25\r\nAddr=2\r\n\r\n");
}

} // namespace
