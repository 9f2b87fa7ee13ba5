// The main window's design: names, captions, hints, items and initial states.

#include "Fixture.h"

#include "workbench/ItemLists.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

#include <algorithm>

namespace {

// Every test here begins with the tool already running: SetUp runs the base fixture's setup first
// and only then StartTool, so main is in place before the test body.
class MainWindowLayout : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        StartTool();
    }
    // Looks up a child of main by object name. A missing widget is recorded as a failure carrying
    // that name, but the lookup still returns null, so callers that use the result straight away
    // depend on it being found.
    template <class W>
    W* Find(const char* name)
    {
        W* widget = main->findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // How many characters typing leaves in the edit; code may still set a
    // longer text, which is checked on the way. The edit is left as it was.
    int TypedLength(QLineEdit* edit)
    {
        // The text and read-only flag are saved here so the edit can be put back exactly as it was
        // at the end; later checks on the same edit depend on that.
        const QString text = edit->text();
        const bool readOnly = edit->isReadOnly();
        // A read-only edit ignores typing, so the flag is lifted only for the measurement.
        edit->setReadOnly(false);
        edit->clear();
        // Ten digits are typed, so an unlimited edit reports 10. That is why the table below
        // writes 0 for "no limit" and compares against 10.
        QTest::keyClicks(edit, QStringLiteral("1234567890"));
        // For a 3-character limit, "1234567890" leaves "123" and typed is 3.
        const int typed = int(edit->text().size());
        // Code sets any length; typing cannot make it longer, deleting can shorten it.
        edit->setText(QStringLiteral("error text"));
        // "error text" has 10 characters, more than a limit of 2 or 3, yet setting it from code
        // must keep it whole.
        EXPECT_EQ(edit->text(), "error text") << edit->objectName().toStdString();
        // Moves the cursor to the end without selecting anything, so the keys that follow append
        // rather than replace.
        edit->end(false);
        // On a limited edit the over-long text leaves no room, so "12" adds nothing and Backspace
        // removes the original last character, giving "error tex". On an unlimited edit the result
        // is "error text1", which is not checked.
        QTest::keyClicks(edit, QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (typed < 10) {
            EXPECT_EQ(edit->text(), "error tex") << edit->objectName().toStdString();
        }
        // Restores the saved text and then the read-only flag.
        edit->setText(text);
        edit->setReadOnly(readOnly);
        return typed;
    }
    // Visible in the design: it and its panels are not hidden.
    bool Shown(QWidget* w) { return w->isVisibleTo(main); }
};

// Collects a combo box's item texts in index order; an empty box gives an empty list.
QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

} // namespace

TEST_F(MainWindowLayout, CaptionsAndTexts)
{
    EXPECT_EQ(main->windowTitle(), "Tarvo Wireless Config");
    EXPECT_EQ(main->font().family(), "Tahoma");
    EXPECT_EQ(main->font().pixelSize(), 11);
    // The design's client height of 591 includes the status bar. For example, a 20-pixel status
    // bar leaves a central area of 1020 by 571.
    EXPECT_EQ(main->centralWidget()->size(), QSize(1020, 591 - main->statusBar()->height()));
    // The window offers no maximize button.
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);

    const std::pair<const char*, const char*> groups[] = {
        {"GroupBoxRemoteDevices", "Found Kelmo Devices"}, {"GroupBox9", "Current Kelmo"},
        {"GroupBoxDevice", "Kelmo DALI Controller"},     {"GroupBox5", "Identify DALI adress"},
        {"GroupBox2", "DALI Group"},                     {"GroupBox3", "DALI Scene"},
        {"GroupBox7", "Config EnOcean Devices"},         {"GroupBox4", "EnOcean button settings"},
        {"GroupBox1", "Known EnOcean buttons"},          {"GroupBox10", "Current EnOcean Button"},
        {"GroupBox6", "Timer"},                          {"GroupBox11", "Startup Timer"},
        {"GroupBox8", "Device settings"},                {"GroupBoxSensor", "DALI Sensor"},
    };
    // Each expectation streams the object name, so a failing row can be identified.
    for (const auto& [name, title] : groups) EXPECT_EQ(Find<QGroupBox>(name)->title(), title) << name;

    const std::pair<const char*, const char*> labels[] = {
        {"Label7", "ID"},           {"Label25", "Signal quality"},    {"Label23", "Select DALI adress"},
        {"Label11", "Scene value"}, {"LabelSceneValuePercent", "-"},  {"Label22", "Function"},
        {"Label4", "DALI"},         {"Label2", "Button entry no"},    {"Label1", "Key No"},
        {"Label5", "ID"},           {"Label26", "Signal quality"},    {"Label3", "Timer No"},
        {"Label10", "Time"},        {"Label6", "Source 1"},           {"Label8", "Source 2"},
        {"Label12", "Source 3"},    {"Label27", "Entry no"},          {"Label28", "Time"},
        {"Label9", "Power on Level"}, {"Label13", "Sys Failure Level"}, {"Label14", "Min Level"},
        {"Label15", "Max Level"},   {"Label16", "Fade Time"},         {"Label17", "Fade Rate"},
        {"LabelPowerOnLevel", "-"}, {"LabelSysFailureLevel", "-"},    {"LabelMinLevel", "-"},
        {"LabelMaxLevel", "-"},     {"Label24", "select sensor"},     {"Label19", "Action on Movement"},
        {"Label18", "Time"},        {"Label20", "Action after Time"}, {"Label21", "Controlled Group"},
    };
    for (const auto& [name, text] : labels) EXPECT_EQ(Find<QLabel>(name)->text(), text) << name;

    const std::pair<const char*, const char*> buttons[] = {
        {"Button4", "All off"},
        {"Button5", "All max"},
        {"Button8", "All min"},
        {"Button1", "Device off"},
        {"Button3", "Device max"},
        {"Button7", "Device min"},
        {"ButtonShowCurrentGroup", "Show current group"},
        {"ButtonStoreScene", "Store Scene"},
        {"ButtonNextButtonKey", "Next key"},
        {"ButtonTestButtonfunktion", "Test function"},
        {"ButtonSendTaster", "Confirm and Send configuration"},
        {"ButtonSendTimer", "send timer config"},
        {"Button9", "Confirm and Send Starup Timer"},
        {"Button2", "Set all for current device"},
        {"Button6", "Set all for complete system"},
        {"Button10", "Send Sensor Config"},
        {"Button11", "Sensor LED Off"},
        {"Button12", "Sensor LED On"},
        {"ButtonLoadR58Settings", "load R58 settings"},
    };
    for (const auto& [name, caption] : buttons) EXPECT_EQ(Find<QPushButton>(name)->text(), caption) << name;

    // One row per line edit: expected start text, typed-character limit (0 meaning unlimited,
    // checked as 10) and read-only state.
    struct Edit {
        const char* name;
        const char* text;
        int maxLength;  // typed characters kept; 0: no limit
        bool readOnly;
    } edits[] = {
        // Edit4 and Edit2 start at "00"; the show event puts the bytes of "All", "Off" in them.
        {"EditCurrentRemoteId", "", 0, false}, {"EditSzenenWert", "N/A", 3, false}, {"Edit4", "FF", 2, true},
        {"Edit2", "00", 2, true},              {"EditCurrentButtonId", "", 0, false},
        {"EditPowerOnLevel", "254", 3, false}, {"EditSysFailureLevel", "254", 3, false},
        {"EditMinLevel", "1", 3, false},       {"EditMaxLevel", "254", 3, false},
        {"EditFadeTime", "1", 2, false},       {"EditFadeRate", "6", 2, false},
    };
    for (const Edit& e : edits) {
        auto* edit = Find<QLineEdit>(e.name);
        EXPECT_EQ(edit->text(), e.text) << e.name;
        // TypedLength also checks that code can set a longer text, and it leaves the edit
        // unchanged, so the read-only check after it sees the design's state.
        EXPECT_EQ(TypedLength(edit), e.maxLength ? e.maxLength : 10) << e.name;
        EXPECT_EQ(edit->isReadOnly(), e.readOnly) << e.name;
    }
}

TEST_F(MainWindowLayout, APasteIntoALimitedEditKeepsWhatFits)
{
    // The limit of 3 makes the overflow cases below easy to trace.
    QLineEdit* edit = main->EditMinLevel; // 3 characters
    // Puts clip on the clipboard, sets text from code (any length), selects length characters
    // starting at from, pastes with Ctrl+V and returns the result.
    auto paste = [&](const char* clip, const char* text, int from, int length) {
        QGuiApplication::clipboard()->setText(QLatin1String(clip));
        edit->setText(QLatin1String(text)); // code sets any text
        edit->setSelection(from, length);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        return edit->text().toStdString();
    };
    // All of "254" is replaced, and only three of the four pasted characters fit: "100".
    EXPECT_EQ(paste("1000", "254", 0, 3), "100");
    // The five-character "error" is wholly selected and replaced, so the result matches the
    // previous case.
    EXPECT_EQ(paste("1000", "error", 0, 5), "100");
    // The cursor sits after "1" with nothing selected, so "99" fills the two free places: "199".
    EXPECT_EQ(paste("99", "1", 1, 0), "199");
    // "1" is selected; beside the remaining "2" there is room for two characters, so "78" goes in
    // front of it: "782".
    EXPECT_EQ(paste("789", "12", 0, 1), "782");
    // A text longer than the limit, set by code: nothing fits beside what stays.
    EXPECT_EQ(paste("12", "error", 5, 0), "error");
    // The selected "rr" is removed and nothing is inserted, because "eor" already fills the limit:
    // "eor".
    EXPECT_EQ(paste("12", "error", 1, 2), "eor");
    // What was pasted is the user's text: typing on stays within the limit.
    EXPECT_EQ(paste("1000", "error", 0, 5), "100");
    // The pasted "100" fills the limit, so the typed "5" is dropped.
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(edit->text(), "100");
    // Backspace leaves "10"; of the typed "56" only "5" fits, giving "105".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("56"));
    EXPECT_EQ(edit->text(), "105");

    // Ctrl+Z takes a cut paste back in one step, as any other paste, and
    // leaves the typing before it alone.
    edit->setText(QString());
    // "7" is typed; then only "12" of "1234" fits, giving "712". Undo steps back first over the
    // paste, then over the typing, and redo brings the typing back.
    QTest::keyClicks(edit, QStringLiteral("7"));
    QGuiApplication::clipboard()->setText(QStringLiteral("1234"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "712");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "7");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "7");
}

TEST_F(MainWindowLayout, ToolBarAndSpeedButtons)
{
    auto* bar = Find<QToolBar>("ToolBar2");
    const QList<QAction*> actions = bar->actions();
    // Nine entries: the COM port combo, a separator, then seven tool buttons in order.
    ASSERT_EQ(actions.size(), 9);
    EXPECT_EQ(bar->widgetForAction(actions[0]), main->ComboBoxComPort);
    EXPECT_TRUE(actions[1]->isSeparator());
    // The separator itself carries the name ToolButton3.
    EXPECT_EQ(actions[1]->objectName(), "ToolButton3");
    const std::pair<const char*, const char*> tools[] = {
        {"ToolButton1", "Open/Close selected port"}, {"ToolButton4", "search COM ports again"},
        {"ToolButton2", "Save"},                     {"ToolButton5", "Load"},
        {"ToolButton6", "Transfer"},                 {"ToolButton7", "Reset System"},
        {"ToolButton9", "Show Debug window"},
    };
    // Actions 2 to 8 host the buttons listed in tools, in the same order.
    for (int i = 0; i < 7; ++i) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(actions[i + 2]));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), tools[i].first);
        EXPECT_EQ(button->toolTip(), tools[i].second);
        EXPECT_EQ(button->width(), 55);
        EXPECT_FALSE(button->icon().isNull()) << tools[i].first;
        // Only the last button, i == 6 (ToolButton9, the debug window), is hidden.
        EXPECT_EQ(actions[i + 2]->isVisible(), i != 6) << tools[i].first;
    }

    // Each row holds the object name, the tooltip and whether the button starts enabled.
    const std::tuple<const char*, const char*, bool> speed[] = {
        {"SpeedButton1", "Search existing devices", true}, {"SpeedButton2", "search new (all) devices", true},
        {"SpeedButton3", "", false},                       {"SpeedButton6", "Search existing Sensors", true},
        {"SpeedButton4", "Search all (new) Sensors", true}, {"SpeedButton5", "", false},
    };
    for (const auto& [name, hint, enabled] : speed) {
        auto* button = Find<QToolButton>(name);
        EXPECT_EQ(button->toolTip(), hint) << name;
        EXPECT_EQ(button->isEnabled(), enabled) << name;
        // Both looks are there: the disabled picture differs from the enabled one.
        const QIcon icon = button->icon();
        // Compares the normal and disabled renderings at 24 pixels; if they were equal, a disabled
        // button would look enabled.
        EXPECT_NE(icon.pixmap(24, QIcon::Normal).toImage(), icon.pixmap(24, QIcon::Disabled).toImage()) << name;
    }
    // The logo label must carry a picture.
    EXPECT_FALSE(Find<QLabel>("Image2")->pixmap().isNull());
}

TEST_F(MainWindowLayout, ItemListsAndSelections)
{
    struct List {
        const char* name;
        std::vector<std::string> items;
        // -1 means no item is chosen at start.
        int selected;
    } lists[] = {
        {"ComboBoxComPort", {}, -1},
        {"ComboBoxDaliDevices", {}, -1},
        {"ComboBoxGroup", workbench::GroupList(), 0},
        {"ComboBoxScene", workbench::SceneList(), -1},
        {"ComboBoxAddr", workbench::AddressList(), 0},
        {"ComboBoxCmd", workbench::CommandList(), 0},
        {"ComboBoxEintrag1", {}, -1},
        {"ComboBoxTasteAuswahl", {"1", "2", "3", "4"}, -1},
        {"ComboBoxEintrag2", {}, -1},
        {"ComboBoxZeit", workbench::HalfMinuteList(), -1},
        {"ComboBoxQuelle1", {}, -1},
        {"ComboBoxQuelle2", {}, -1},
        {"ComboBoxQuelle3", {}, -1},
        {"ComboBoxStartupTimerEntry", {}, -1},
        {"ComboBoxStartupZeit", workbench::HalfMinuteList(), -1},
        {"ComboBoxSensor", {}, -1},
        {"ComboBoxActionOnMovement", workbench::CommandList(), 5},
        {"ComboBoxZeitSensor", workbench::SensorTimeList(), -1},
        {"ComboBoxActionAfterMovementTime", workbench::CommandList(), 0},
        {"ComboBoxMovementAddr", workbench::AddressList(), 0},
    };
    for (const List& l : lists) {
        auto* box = Find<QComboBox>(l.name);
        QStringList expected;
        // The list functions return std::string, so items are converted for comparison with
        // Items().
        for (const auto& item : l.items) expected << QString::fromStdString(item);
        EXPECT_EQ(Items(box), expected) << l.name;
        EXPECT_EQ(box->currentIndex(), l.selected) << l.name;
        // No box is editable, so the user can only pick from the listed items.
        EXPECT_FALSE(box->isEditable()) << l.name;
    }
    // Index 5 of CommandList is "Recall Max Level", as the ItemLists test below shows.
    EXPECT_EQ(main->ComboBoxActionOnMovement->currentText(), "Recall Max Level");
}

TEST(ItemLists, TextsByTheirRules)
{
    const auto address = workbench::AddressList();
    // 81 = 1 for "All" + 16 groups (indices 1 to 16) + 64 short addresses (17 to 80).
    ASSERT_EQ(address.size(), 81u);
    EXPECT_EQ(address[0], "All");
    EXPECT_EQ(address[1], "Grp 1");
    EXPECT_EQ(address[16], "Grp 16");
    EXPECT_EQ(address[17], "Short 1");
    EXPECT_EQ(address[80], "Short 64");

    const auto command = workbench::CommandList();
    // 282 = 9 named commands + 16 scenes (9 to 24) + 256 DAPC values 0 to 255 (25 to 280) + one
    // empty entry at 281.
    ASSERT_EQ(command.size(), 282u);
    const char* first[] = {"Off",          "Up",           "Down",
                           "Step Up",      "Step Down",    "Recall Max Level",
                           "Recall Min Level", "Step Down and Off", "On and Step Up"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(command[i], first[i]);
    EXPECT_EQ(command[9], "Goto Scene 1");
    EXPECT_EQ(command[24], "Goto Scene 16");
    EXPECT_EQ(command[25], "DAPC 0");
    EXPECT_EQ(command[280], "DAPC 255");
    EXPECT_EQ(command[281], "");

    // 17 entries ending with "Group 16"; the first entry is not checked here.
    EXPECT_EQ(workbench::GroupList().size(), 17u);
    EXPECT_EQ(workbench::GroupList()[16], "Group 16");
    EXPECT_EQ(workbench::SceneList().front(), "1");
    EXPECT_EQ(workbench::SceneList().back(), "16");

    const auto half = workbench::HalfMinuteList();
    // Entry i stands for i + 1 half-minutes. Index 119 is 120 half-minutes, or 60 minutes, giving
    // "1 h   ". Index 253 is 127 minutes, giving "2 h  7 min". Decimals use a comma, and the texts
    // are padded with spaces.
    ASSERT_EQ(half.size(), 254u);
    const std::pair<int, const char*> texts[] = {
        {0, "  0,5 min"},   {1, "  1 min"},       {2, "  1,5 min"},      {118, "  59,5 min"},
        {119, "1 h   "},    {120, "1 h  0,5 min"}, {238, "1 h  59,5 min"}, {239, "2 h   "},
        {240, "2 h  0,5 min"}, {253, "2 h  7 min"},
    };
    for (const auto& [index, text] : texts) EXPECT_EQ(half[index], text) << index;

    const auto sensor = workbench::SensorTimeList();
    // 253 entries from "  1 min" to "2 h  7 min": the same endpoints as HalfMinuteList from index
    // 1 on, and one entry fewer.
    ASSERT_EQ(sensor.size(), 253u);
    EXPECT_EQ(sensor[0], "  1 min");
    EXPECT_EQ(sensor[252], "2 h  7 min");
}

TEST_F(MainWindowLayout, VisibilityAndEnabledStatesAtStart)
{
    // Only the tool bar, the logo, the menu and the status bar are visible.
    EXPECT_TRUE(Shown(main->ControlBar1));
    EXPECT_TRUE(Shown(main->Image2));
    EXPECT_TRUE(Shown(main->menuBar()));
    EXPECT_TRUE(Shown(main->StatusBar1));
    // These start hidden; Shown also accounts for hidden parents.
    for (const char* hidden : {"GroupBoxRemoteDevices", "GroupBoxDevice", "ProgressBar1", "ButtonLoadR58Settings"})
        EXPECT_FALSE(Shown(Find<QWidget>(hidden))) << hidden;
    // Hidden within their panels, whatever the panels do.
    EXPECT_TRUE(main->GroupBox6->isHidden());
    EXPECT_TRUE(main->TrackBarSceneLevel->isHidden());
    for (const char* disabled : {"Button4", "Button5", "Button8", "ButtonSendTaster"})
        EXPECT_FALSE(Find<QWidget>(disabled)->isEnabled()) << disabled;

    EXPECT_EQ(main->TrackBarSceneLevel->minimum(), 0);
    EXPECT_EQ(main->TrackBarSceneLevel->maximum(), 255);
    for (QProgressBar* bar : {main->ProgressBar1, main->ProgressBar2, main->ProgressBar3}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
    }
    // Both timers run from the start at 100 ms.
    for (QTimer* timer : {main->Timer1, main->Timer2}) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 100);
    }
    for (const platform::FileDialog* dialog : {&main->SaveDialog1, &main->OpenDialog1}) {
        // The filter uses the "description|pattern" form.
        EXPECT_EQ(dialog->Filter, "Configuration File|*.ini");
        EXPECT_EQ(dialog->DefaultExt, "*.ini");
    }
}

TEST_F(MainWindowLayout, MenuWithSeparatorsAndHiddenItems)
{
    // What the menu draws, top to bottom, from each entry's geometry: a hidden
    // item or a collapsed separator takes no room; then the hidden items.
    auto describe = [](QMenu* menu) {
        QList<std::pair<int, QString>> drawn;
        QStringList hidden;
        for (QAction* a : menu->actions()) {
            // Separators are listed as "-".
            const QString text = a->isSeparator() ? QStringLiteral("-") : a->text();
            const QRect place = menu->actionGeometry(a);
            // Hidden actions are listed first, with a suffix, wherever they sit in the menu.
            if (!a->isVisible())
                hidden << text + " (hidden)";
            else if (place.height() > 0)
                drawn.append({place.top(), text});
        }
        // Pairs sort by top edge, so the list follows drawing order from top to bottom.
        std::sort(drawn.begin(), drawn.end());
        QStringList entries = hidden;
        for (const auto& entry : drawn)
            entries << entry.second;
        return entries;
    };
    const QList<QAction*> top = main->menuBar()->actions();
    QStringList titles;
    for (QAction* a : top) titles << a->text();
    EXPECT_EQ(titles, QStringList({"Programm", "Communication", "System", "EnOcean USB interface", "Help"}));

    EXPECT_EQ(describe(main->Programm1), QStringList({"Close"}));
    EXPECT_EQ(describe(main->Communication1), QStringList({"Scan COM Ports", "Open/Close Port"}));
    EXPECT_EQ(describe(main->System1),
              QStringList({"Save to File", "-", "Load from File", "Write Configuration to devices", "-",
                           "Reset DALI System back to factory default", "-", "Reset EnOcean configuration"}));
    EXPECT_EQ(describe(main->EnOceanUSBinterface1), QStringList({"Change ID", "Reset Interface"}));
    // The separator after the hidden debug item is still expected to be drawn, above About.
    EXPECT_EQ(describe(main->Help1), QStringList({"Show Debug window (hidden)", "-", "About"}));

    const std::pair<QAction*, const char*> names[] = {
        {main->Close1, "Close1"},
        {main->ScanCOmPorts1, "ScanCOmPorts1"},
        {main->OpenClosePort1, "OpenClosePort1"},
        {main->SavetoFile1, "SavetoFile1"},
        {main->N1, "N1"},
        {main->LoadfromFile1, "LoadfromFile1"},
        {main->WriteConfigurationtodevices1, "WriteConfigurationtodevices1"},
        {main->N2, "N2"},
        {main->ResetSystembacktofactorydefault1, "ResetSystembacktofactorydefault1"},
        {main->N4, "N4"},
        {main->ResetEnOceanconfiguration1, "ResetEnOceanconfiguration1"},
        {main->ChangeID1, "ChangeID1"},
        {main->ResetInterface1, "ResetInterface1"},
        {main->ShowDebugwindow1, "ShowDebugwindow1"},
        {main->N3, "N3"},
        {main->About1, "About1"},
    };
    for (const auto& [action, name] : names) EXPECT_EQ(action->objectName(), name);
}

TEST_F(MainWindowLayout, StatusBarPanelsAndProgressBarOverPanelFour)
{
    // Five panels, each 150 pixels wide; the first shows the port state and the others start
    // empty.
    ASSERT_EQ(main->StatusBar1->PanelCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(main->StatusBar1->PanelWidth(i), 150);
    EXPECT_EQ(main->StatusBar1->PanelText(0), "Port closed");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(main->StatusBar1->PanelText(i), "") << i;

    EXPECT_EQ(main->ProgressBar1->parentWidget(), main->StatusBar1);
    // Panels 0 to 3 take 4 × 150 = 600 pixels, so Panel4 starts at x 600 and the progress bar sits
    // 2 pixels inside it, with the same 150-pixel width.
    EXPECT_EQ(main->ProgressBar1->x(), 602);
    EXPECT_EQ(main->ProgressBar1->y(), 2);
    EXPECT_EQ(main->ProgressBar1->width(), 150);
    EXPECT_TRUE(main->ProgressBar1->isHidden());
    auto* panel4 = main->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel4"));
    ASSERT_NE(panel4, nullptr);
    EXPECT_EQ(panel4->x(), 600);
}

namespace {

// The width a control has for its text, by the control's own style and font.
int TextRoom(QWidget* w)
{
    QStyle* style = w->style();
    // For a line edit, a frame option is built the way the edit builds one for itself, and the
    // style is asked for the contents rectangle.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The edit keeps 2 pixels each side, and the cursor needs one.
        return contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4 - 1;
    }
    // For a combo box, the room is the style's edit-field width less 2 pixels.
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = box->rect();
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                   .width() -
               2;
    }
    // For a list, the room is the viewport width less the focus-frame margin plus one pixel on
    // each side.
    if (auto* list = qobject_cast<QListWidget*>(w))
        return list->viewport()->width() -
               2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // For a label, the room is the contents width less its margin on both sides.
    if (auto* label = qobject_cast<QLabel*>(w)) return label->contentsRect().width() - 2 * label->margin();
    // Any other widget is measured by its full width.
    return w->width();
}

} // namespace

TEST_F(MainWindowLayout, EveryControlShowsItsLongestTextWhole)
{
    // The panels a port and a controller show, laid out as the user sees them.
    main->GroupBoxRemoteDevices->setVisible(true);
    main->GroupBoxDevice->setVisible(true);
    QCoreApplication::processEvents();

    // The widest ID of ten characters in this font.
    QChar widest = '0';
    for (QChar c : QStringLiteral("0123456789ABCDEF"))
        if (main->fontMetrics().horizontalAdvance(c) > main->fontMetrics().horizontalAdvance(widest))
            widest = c;
    const QString id = "0x" + QString(8, widest);
    QStringList statusTexts = {
        "Port closed", "Port 99 opened", "Own ID " + id, "Waiting for Answer", "no Remote selected", "Done",
        "ok"};
    // The widest percent texts, with either decimal separator.
    const QStringList percents = {"0.10%", "0,10%", "22.9%", "22,9%", "100%", "ERR", "N/A"};
    // The command items are collected once and checked against the three boxes that use them.
    QStringList commands = Items(main->ComboBoxCmd);
    QStringList times = Items(main->ComboBoxZeit);

    struct Control {
        QWidget* widget;
        QStringList texts;
    };
    const Control controls[] = {
        {main->EditCurrentRemoteId, {"0x0BADBEEF", id}},
        {main->EditCurrentButtonId, {"0xFEFFAA01", id}},
        {main->ListBoxKnownRemotes, {id}},
        {main->ListBoxKnownButtons, {id + " - Key ??"}},
        {main->ComboBoxComPort, {"COM99"}},
        {main->ComboBoxDaliDevices, {"63"}},
        {main->ComboBoxSensor, {"63"}},
        {main->ComboBoxGroup, Items(main->ComboBoxGroup)},
        {main->ComboBoxScene, Items(main->ComboBoxScene)},
        {main->ComboBoxAddr, Items(main->ComboBoxAddr)},
        {main->ComboBoxMovementAddr, Items(main->ComboBoxMovementAddr)},
        {main->ComboBoxCmd, commands},
        {main->ComboBoxActionOnMovement, commands},
        {main->ComboBoxActionAfterMovementTime, commands},
        {main->ComboBoxZeitSensor, Items(main->ComboBoxZeitSensor)},
        {main->ComboBoxStartupZeit, times},
        {main->ComboBoxEintrag1, {"20"}},
        {main->ComboBoxTasteAuswahl, {"4"}},
        {main->ComboBoxStartupTimerEntry, {"4"}},
        {main->EditSzenenWert, {"N/A", "255"}},
        {main->EditPowerOnLevel, {"255"}},
        {main->EditSysFailureLevel, {"255"}},
        {main->EditMinLevel, {"255"}},
        {main->EditMaxLevel, {"255"}},
        {main->EditFadeTime, {"15"}},
        {main->EditFadeRate, {"15"}},
        {main->Edit4, {"FF", "DD"}},
        {main->Edit2, {"FF", "DD"}},
        {main->LabelSceneValuePercent, percents},
        {main->LabelPowerOnLevel, percents},
        {main->LabelSysFailureLevel, percents},
        {main->LabelMinLevel, percents},
        {main->LabelMaxLevel, percents},
    };
    // Every listed text must fit within the room its control has for text.
    for (const Control& c : controls) {
        const int room = TextRoom(c.widget);
        for (const QString& text : c.texts)
            EXPECT_LE(c.widget->fontMetrics().horizontalAdvance(text), room)
                << c.widget->objectName().toStdString() << ": " << text.toStdString();
        // Nor does a neighbour cover it.
        for (QWidget* other : c.widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == c.widget || !other->isVisibleTo(main)) continue;
            EXPECT_FALSE(other->geometry().intersects(c.widget->geometry()))
                << c.widget->objectName().toStdString() << " under " << other->objectName().toStdString();
        }
    }
    // The first three status panels must each fit every status text.
    for (int panel = 0; panel < 3; ++panel) {
        QLabel* label = main->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel%1").arg(panel));
        ASSERT_NE(label, nullptr);
        for (const QString& text : statusTexts)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), TextRoom(label)) << text.toStdString();
    }
    // Nothing reaches out of its panel, where the panel would cut it off.
    for (QWidget* w : main->centralWidget()->findChildren<QWidget*>()) {
        // Windows are skipped because their geometry is not relative to the parent.
        if (!w->isVisibleTo(main) || w->isWindow()) continue;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << w->objectName().toStdString() << " out of " << w->parentWidget()->objectName().toStdString();
    }
    // Covers every visible push button in the window, including those outside the central widget.
    for (QPushButton* button : main->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(main)) continue;
        QStyle* style = button->style();
        // The margin counts once, split over both sides; the frame on each side.
        const int room = button->width() - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) -
                         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room)
            << button->objectName().toStdString();
    }
}

TEST_F(MainWindowLayout, ListsAskForTheSizeTheirItemsNeed)
{
    // The lists that the design fills.
    for (QComboBox* list :
         {main->ComboBoxGroup, main->ComboBoxScene, main->ComboBoxAddr, main->ComboBoxCmd, main->ComboBoxZeit,
          main->ComboBoxStartupZeit, main->ComboBoxActionOnMovement, main->ComboBoxZeitSensor,
          main->ComboBoxActionAfterMovementTime, main->ComboBoxMovementAddr}) {
        // The layout gets the size a plain list with the same items, font and
        // style asks for, so the window is laid out as with it.
        QComboBox plain(list->parentWidget());
        plain.setVisible(false);
        for (int i = 0; i < list->count(); ++i)
            plain.addItem(list->itemText(i));
        EXPECT_EQ(list->sizeHint(), plain.sizeHint()) << list->objectName().toStdString();
        EXPECT_EQ(list->minimumSizeHint(), plain.minimumSizeHint()) << list->objectName().toStdString();
    }
}
