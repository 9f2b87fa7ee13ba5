// The main window's design: controls, menu, timers, dialogs and event wiring.

#include "workbench/ItemLists.h"
#include "workbench/UnitMain.h"
#include "workbench/core/DevicePanel.h"

#include "platform/qt/Application.h"
#include "platform/qt/KeyUp.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/ListControls.h"
#include "platform/qt/TypingLimit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <map>

// The pictures live in a static library, whose resources are registered by hand.
static void InitArtwork()
{
    // Must run before the first ":/" path is loaded; CreateControls calls it before it makes any
    // icon or pixmap.
    Q_INIT_RESOURCE(artwork);
}

namespace {

// Builds a W from the remaining arguments and names it. Ownership goes to the parent among those
// arguments, and the name is what findChild looks objects up by.
template <class W, class... Args>
W* Named(const char* name, Args&&... args)
{
    auto* widget = new W(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The three makers differ only in widget type; each caption is a Latin-1 literal converted with
// fromLatin1.
QLabel* MakeLabel(const char* name, const char* caption, QWidget* parent)
{
    return Named<QLabel>(name, QString::fromLatin1(caption), parent);
}

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent)
{
    return Named<QPushButton>(name, QString::fromLatin1(caption), parent);
}

QGroupBox* MakeGroup(const char* name, const char* caption, QWidget* parent)
{
    return Named<QGroupBox>(name, QString::fromLatin1(caption), parent);
}

using ItemList = std::vector<std::string> (*)();

// The items of one kind of list with the few texts that size it, made once:
// lists of the same kind share them.
struct ListTexts {
    // The list's items, in order, as the model shows them.
    QStringList items;
    // The few items that WidestCandidates picks from the list, enough to size a box as wide as its
    // longest item.
    QStringList widest;
};

// Caches per item-making function: the first call runs make and picks the widest candidates, and
// later calls with the same function give back the same texts without running it again.
const ListTexts& TextsOf(ItemList make)
{
    // Keyed by the function's address. std::map never moves its nodes, so references already
    // handed out stay valid as more kinds are added.
    static std::map<ItemList, ListTexts> made;
    const auto found = made.find(make);
    if (found != made.end()) return found->second;
    ListTexts texts;
    for (const std::string& item : make())
        texts.items.append(platform::ToQ(item));
    // A few of the texts give the size that measuring them all would.
    texts.widest = platform::WidestCandidates(texts.items);
    // The reference returned points into the map's node, where the local has been moved; it does
    // not point at the local.
    return made.emplace(make, std::move(texts)).first->second;
}

// Without items the box starts empty, for lists filled later; with items, selected is applied once
// the model is set.
QComboBox* MakeList(const char* name, QWidget* parent, ItemList items = nullptr, int selected = -1)
{
    auto* box = Named<platform::DropDownList>(name, parent);
    box->setEditable(false);
    // At most 20 rows show when the list is opened; longer lists scroll.
    box->setMaxVisibleItems(20);
    if (items) {
        const ListTexts& texts = TextsOf(items);
        // A model over the shared texts holds them without making an item
        // object for each of the hundreds of commands and times.
        box->setModel(new QStringListModel(texts.items, box));
        // The index is applied after the model is in place, because it refers to the model's rows.
        platform::SelectItem(box, selected);
        // An empty list gets no room set, so the widest candidates are used only when there is
        // something to fit.
        if (!texts.items.isEmpty()) box->SetRoomFor(texts.widest);
    }
    return box;
}

// A maxLength of 0 or less leaves typing unlimited, as for the two ID edits. Otherwise LimitTyping
// caps the text, for example at 2 for the frame-byte edits and 3 for the levels.
QLineEdit* MakeEdit(const char* name, const char* text, int maxLength, QWidget* parent)
{
    auto* edit = Named<QLineEdit>(name, QString::fromLatin1(text), parent);
    if (maxLength > 0) platform::LimitTyping(edit, maxLength);
    return edit;
}

// A percent bar from 0 to 100 that starts empty, shows no text and is 14 pixels high.
QProgressBar* MakeBar(const char* name, QWidget* parent)
{
    auto* bar = Named<QProgressBar>(name, parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(14);
    return bar;
}

// A speed button with an enabled and a disabled picture.
QToolButton* MakeSpeedButton(const char* name, const char* hint, const char* picture, QWidget* parent)
{
    auto* button = Named<QToolButton>(name, parent);
    QIcon icon;
    // The picture name picks both files: "stop" gives ":/speed/stop.png" for the normal state and
    // ":/speed/stop_disabled.png" for the disabled one.
    icon.addFile(QStringLiteral(":/speed/%1.png").arg(QLatin1String(picture)), QSize(), QIcon::Normal);
    icon.addFile(QStringLiteral(":/speed/%1_disabled.png").arg(QLatin1String(picture)), QSize(), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    // Fixed at 34 by 32 pixels around a 24-pixel icon, so every speed button has the same size.
    button->setFixedSize(34, 32);
    button->setAutoRaise(true);
    // An empty hint, as the stop buttons pass, sets no tooltip at all.
    if (*hint) button->setToolTip(QString::fromLatin1(hint));
    return button;
}

// Wide enough for an EnOcean ID of ten characters in the edit's own font,
// whichever font stands in for the design's.
void FitIdText(QLineEdit* edit)
{
    // Measures in the edit's own font, so it must run after the edit has its parent and has
    // inherited the window's font.
    const QFontMetrics metrics = edit->fontMetrics();
    int digit = 0;
    // The widest of the sixteen hex digits stands for every digit, so an ID fits whichever digits
    // it has.
    for (QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The frame width goes into the option so that sizeFromContents adds the frame around the text
    // width.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    // The edit keeps 2 pixels each side of the text, and the cursor needs one.
    const QSize text(metrics.horizontalAdvance(QStringLiteral("0x")) + 8 * digit + 4 + 1, metrics.height());
    // This is only a minimum, so the layout may still widen the edit. For example, with "0x" 12
    // pixels wide and the widest digit 7, the text needs 12 + 56 + 4 + 1 = 73 pixels before the
    // style adds its frame.
    edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
}

// Wide enough for every text a percent label shows, with either decimal
// separator, in the label's own font.
void FitPercentTexts(QLabel* label)
{
    // One text per pattern instead of all 514, made once: the five labels
    // share them, and mostly their font too.
    static const QStringList candidates = [] {
        // Both separators are paired with every level from -1 to 255. The -1 covers an edit whose
        // text is no number, which the level handlers pass on as -1.
        QStringList texts;
        for (const char* separator : {".", ","})
            for (int level = -1; level <= 255; ++level)
                texts.append(QString::fromUtf8(workbench::LevelToPercentText(level, separator)));
        // Only the widest candidates are kept, and every percent label shares them.
        return platform::WidestCandidates(texts);
    }();
    // The last measured font, DPI and width persist across calls, so labels that share a font are
    // measured once. A label with another font or DPI is measured again and replaces the cache.
    static QFont measuredFont;
    static int measuredDpi = 0;
    static int measuredWidth = -1;
    // measuredWidth is -1 only before the first measurement.
    if (measuredWidth < 0 || label->font() != measuredFont || label->logicalDpiY() != measuredDpi) {
        const QFontMetrics metrics = label->fontMetrics();
        measuredWidth = 0;
        for (const QString& text : candidates)
            measuredWidth = std::max(measuredWidth, metrics.horizontalAdvance(text));
        measuredFont = label->font();
        measuredDpi = label->logicalDpiY();
    }
    const QMargins margins = label->contentsMargins();
    // The text width plus the contents margins on both sides, plus the label's margin, which
    // applies to each side.
    label->setMinimumWidth(measuredWidth + margins.left() + margins.right() + 2 * label->margin());
}

// The width of a caption's longest word in its own font.
int WidestWord(const QLabel* label)
{
    // Splits at single blanks only. The result is the width a word-wrapping caption needs so that
    // no word is cut: "Fade Time" needs the wider of "Fade" and "Time".
    int widest = 0;
    for (const QString& word : label->text().split(QLatin1Char(' ')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
    return widest;
}

// Label above its control, as a small column.
QVBoxLayout* Captioned(QLabel* caption, QWidget* control)
{
    // A one-pixel gap keeps the caption close over its control; the caller adds the column to its
    // own layout.
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(caption);
    column->addWidget(control);
    return column;
}

// Keep a hidden panel's place, as a design with fixed positions does.
void KeepPlaceWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    // The layout keeps the hidden widget's space, so showing it later moves nothing else.
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

void TFormMain::CreateControls()
{
    // Registers the pictures before the icons and the logo below load them by ":/" path.
    InitArtwork();
    setWindowTitle(QStringLiteral("Tarvo Wireless Config"));
    setWindowIcon(QIcon(QStringLiteral(":/app.png")));
    // Set on the window before any control is made, so every child inherits this font and the
    // measuring helpers see it. The sans-serif hint picks a substitute where Tahoma is missing.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setStyleHint(QFont::SansSerif);
    // A pixel size rather than a point size, so the text keeps the same pixel height at any DPI.
    tahoma.setPixelSize(11);
    setFont(tahoma);

    // Nineteen slots cover the largest index used, 18. Only the seven listed slots get a picture;
    // the others stay empty icons.
    ImageList1.resize(19);
    const std::pair<int, const char*> pictures[] = {{0, "open_close"}, {2, "scan"},      {10, "debug"},
                                                    {12, "save"},      {14, "load"},     {16, "transfer"},
                                                    {18, "reset"}};
    for (const auto& [index, name] : pictures)
        ImageList1[index] = QIcon(QStringLiteral(":/toolbar/%1.png").arg(QLatin1String(name)));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    // No margins or spacing, so the tool bar's holder sits flush with the window's edges.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Tool bar across the top.
    ControlBar1 = Named<QWidget>("ControlBar1", central);
    // The tool bar sits in a plain widget with a stretch after it, so it keeps its own width at
    // the left instead of spreading across.
    auto* barLayout = new QHBoxLayout(ControlBar1);
    barLayout->setContentsMargins(4, 2, 4, 2);
    ToolBar2 = Named<QToolBar>("ToolBar2", ControlBar1);
    ToolBar2->setIconSize(QSize(32, 32));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    barLayout->addWidget(ToolBar2);
    barLayout->addStretch(1);
    root->addWidget(ControlBar1);

    // Created empty, with a minimum width of 130 pixels so a port name fits before any ports are
    // listed.
    ComboBoxComPort = MakeList("ComboBoxComPort", ToolBar2);
    ComboBoxComPort->setMinimumWidth(130);
    ToolBar2->addWidget(ComboBoxComPort);
    // The separator's action is kept and named like the tool buttons.
    ToolButton3 = ToolBar2->addSeparator();
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    // Makes a named, auto-raised, 55-pixel-wide button with a picture from ImageList1. The action
    // that the tool bar wraps the button in is named after the button with "Action" appended.
    auto addToolButton = [this](const char* name, const char* hint, int picture) {
        auto* button = Named<QToolButton>(name, ToolBar2);
        button->setToolTip(QString::fromLatin1(hint));
        button->setIcon(ImageList1[picture]);
        button->setIconSize(QSize(32, 32));
        button->setFixedWidth(55);
        button->setAutoRaise(true);
        QAction* action = ToolBar2->addWidget(button);
        // The debug button's action is found later by this name.
        action->setObjectName(QStringLiteral("%1Action").arg(QLatin1String(name)));
        return button;
    };
    ToolButton1 = addToolButton("ToolButton1", "Open/Close selected port", 0);
    ToolButton4 = addToolButton("ToolButton4", "search COM ports again", 2);
    ToolButton2 = addToolButton("ToolButton2", "Save", 12);
    ToolButton5 = addToolButton("ToolButton5", "Load", 14);
    ToolButton6 = addToolButton("ToolButton6", "Transfer", 16);
    ToolButton7 = addToolButton("ToolButton7", "Reset System", 18);
    ToolButton9 = addToolButton("ToolButton9", "Show Debug window", 10);
    // The debug button would show only its text, but it is hidden anyway together with its action.
    ToolButton9->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton9->setText(QStringLiteral("Show Debug window"));
    // A widget in a tool bar is hidden by hiding its action, and this lookup relies on the name
    // given in addToolButton. The menu's debug item is hidden as well.
    ToolBar2->findChild<QAction*>(QStringLiteral("ToolButton9Action"))->setVisible(false);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 4, 6, 4);
    body->setSpacing(6);
    // Stretch 1, so the body takes all the height the tool bar leaves.
    root->addLayout(body, 1);

    // Left column: the logo, under it the controllers' panel.
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    Image2 = Named<QLabel>("Image2", central);
    Image2->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    Image2->setAlignment(Qt::AlignCenter);
    left->addWidget(Image2);

    GroupBoxRemoteDevices = MakeGroup("GroupBoxRemoteDevices", "Found Kelmo Devices", central);
    // Fixed at 200 pixels wide.
    GroupBoxRemoteDevices->setFixedWidth(200);
    auto* remotes = new QVBoxLayout(GroupBoxRemoteDevices);
    ListBoxKnownRemotes = Named<platform::ListBox>("ListBoxKnownRemotes", GroupBoxRemoteDevices);
    ListBoxKnownRemotes->setFrameShape(QFrame::NoFrame);
    remotes->addWidget(ListBoxKnownRemotes, 1);
    GroupBox9 = MakeGroup("GroupBox9", "Current Kelmo", GroupBoxRemoteDevices);
    auto* current = new QGridLayout(GroupBox9);
    Label7 = MakeLabel("Label7", "ID", GroupBox9);
    // No length limit, so the ID's length is whatever text the list or the user gives.
    EditCurrentRemoteId = MakeEdit("EditCurrentRemoteId", "", 0, GroupBox9);
    Button4 = MakeButton("Button4", "All off", GroupBox9);
    Button5 = MakeButton("Button5", "All max", GroupBox9);
    Button8 = MakeButton("Button8", "All min", GroupBox9);
    Label25 = MakeLabel("Label25", "Signal quality", GroupBox9);
    ProgressBar2 = MakeBar("ProgressBar2", GroupBox9);
    current->addWidget(Label7, 0, 0);
    current->addWidget(EditCurrentRemoteId, 0, 1);
    current->addWidget(Button4, 1, 0, 1, 2);
    current->addWidget(Button5, 2, 0);
    current->addWidget(Button8, 2, 1);
    current->addWidget(Label25, 3, 0, 1, 2);
    current->addWidget(ProgressBar2, 4, 0, 1, 2);
    // Sized for ten characters, "0x" plus eight hex digits, once its font is known.
    FitIdText(EditCurrentRemoteId);
    // Disabled at the start. EditCurrentRemoteIdChange enables them together with the controller
    // panel once an ID is entered.
    for (QPushButton* b : {Button4, Button5, Button8}) b->setEnabled(false);
    remotes->addWidget(GroupBox9);
    // Hidden at the start; because it keeps its place, the rest of the window does not move when
    // it is shown.
    GroupBoxRemoteDevices->setVisible(false);
    KeepPlaceWhenHidden(GroupBoxRemoteDevices);
    left->addWidget(GroupBoxRemoteDevices, 1);
    body->addLayout(left);

    // The controller panel.
    GroupBoxDevice = MakeGroup("GroupBoxDevice", "Kelmo DALI Controller", central);
    auto* device = new QGridLayout(GroupBoxDevice);
    device->setHorizontalSpacing(8);
    device->setVerticalSpacing(6);
    body->addWidget(GroupBoxDevice, 1);

    // Device column.
    auto* deviceColumn = new QVBoxLayout;
    deviceColumn->setSpacing(6);
    auto* speed = new QHBoxLayout;
    SpeedButton1 = MakeSpeedButton("SpeedButton1", "Search existing devices", "search_devices", GroupBoxDevice);
    SpeedButton2 = MakeSpeedButton("SpeedButton2", "search new (all) devices", "search_new_devices", GroupBoxDevice);
    SpeedButton3 = MakeSpeedButton("SpeedButton3", "", "stop", GroupBoxDevice);
    // The stop button starts disabled, while both search buttons start enabled.
    SpeedButton3->setEnabled(false);
    speed->addWidget(SpeedButton1);
    speed->addWidget(SpeedButton2);
    speed->addWidget(SpeedButton3);
    speed->addStretch(1);
    deviceColumn->addLayout(speed);
    Label23 = MakeLabel("Label23", "Select DALI adress", GroupBoxDevice);
    // Empty until a device search fills it.
    ComboBoxDaliDevices = MakeList("ComboBoxDaliDevices", GroupBoxDevice);
    deviceColumn->addLayout(Captioned(Label23, ComboBoxDaliDevices));

    GroupBox5 = MakeGroup("GroupBox5", "Identify DALI adress", GroupBoxDevice);
    auto* identify = new QGridLayout(GroupBox5);
    Button1 = MakeButton("Button1", "Device off", GroupBox5);
    Button3 = MakeButton("Button3", "Device max", GroupBox5);
    Button7 = MakeButton("Button7", "Device min", GroupBox5);
    identify->addWidget(Button1, 0, 0, 1, 2);
    identify->addWidget(Button3, 1, 0);
    identify->addWidget(Button7, 1, 1);
    deviceColumn->addWidget(GroupBox5);

    GroupBox2 = MakeGroup("GroupBox2", "DALI Group", GroupBoxDevice);
    auto* group = new QVBoxLayout(GroupBox2);
    // Item 0 is chosen at the start. ChooseGroup treats item 0 as no group and item n as group n -
    // 1, so item 3 is group 2.
    ComboBoxGroup = MakeList("ComboBoxGroup", GroupBox2, workbench::GroupList, 0);
    ButtonShowCurrentGroup = MakeButton("ButtonShowCurrentGroup", "Show current group", GroupBox2);
    group->addWidget(ComboBoxGroup);
    group->addWidget(ButtonShowCurrentGroup);
    deviceColumn->addWidget(GroupBox2);

    GroupBox3 = MakeGroup("GroupBox3", "DALI Scene", GroupBoxDevice);
    auto* scene = new QGridLayout(GroupBox3);
    // No scene is chosen at the start, so querying or storing a scene does nothing until one is
    // picked.
    ComboBoxScene = MakeList("ComboBoxScene", GroupBox3, workbench::SceneList, -1);
    Label11 = MakeLabel("Label11", "Scene value", GroupBox3);
    // Starts as "N/A", which is no number, so ButtonStoreSceneClick would read it as its default
    // 255. Three characters cover the levels 0 to 255.
    EditSzenenWert = MakeEdit("EditSzenenWert", "N/A", 3, GroupBox3);
    EditSzenenWert->setFixedWidth(44);
    LabelSceneValuePercent = MakeLabel("LabelSceneValuePercent", "-", GroupBox3);
    // Sized for every percent text before the layout runs.
    FitPercentTexts(LabelSceneValuePercent);
    TrackBarSceneLevel = Named<QSlider>("TrackBarSceneLevel", Qt::Horizontal, GroupBox3);
    TrackBarSceneLevel->setRange(0, 255);
    TrackBarSceneLevel->setValue(0);
    // Hidden, but both change handlers still keep it in step with the scene edit.
    TrackBarSceneLevel->setVisible(false);
    ButtonStoreScene = MakeButton("ButtonStoreScene", "Store Scene", GroupBox3);
    scene->addWidget(ComboBoxScene, 0, 0, 1, 3);
    scene->addWidget(Label11, 1, 0);
    scene->addWidget(EditSzenenWert, 1, 1);
    scene->addWidget(LabelSceneValuePercent, 1, 2);
    scene->addWidget(TrackBarSceneLevel, 2, 0, 1, 3);
    scene->addWidget(ButtonStoreScene, 3, 0, 1, 3);
    deviceColumn->addWidget(GroupBox3);
    deviceColumn->addStretch(1);
    // One width for the column's controls, so they line up under the speed buttons.
    for (QWidget* w : {static_cast<QWidget*>(ComboBoxDaliDevices), static_cast<QWidget*>(GroupBox5),
                       static_cast<QWidget*>(GroupBox2), static_cast<QWidget*>(GroupBox3)})
        w->setFixedWidth(180);
    device->addLayout(deviceColumn, 0, 0);

    // EnOcean entries column.
    GroupBox7 = MakeGroup("GroupBox7", "Config EnOcean Devices", GroupBoxDevice);
    auto* enocean = new QVBoxLayout(GroupBox7);
    auto* function = new QHBoxLayout;
    Label22 = MakeLabel("Label22", "Function", GroupBox7);
    // Both lists start on their first item. In WireEvents the address and command lists share one
    // change handler.
    ComboBoxAddr = MakeList("ComboBoxAddr", GroupBox7, workbench::AddressList, 0);
    ComboBoxCmd = MakeList("ComboBoxCmd", GroupBox7, workbench::CommandList, 0);
    Label4 = MakeLabel("Label4", "DALI", GroupBox7);
    Edit4 = MakeEdit("Edit4", "00", 2, GroupBox7);
    Edit2 = MakeEdit("Edit2", "00", 2, GroupBox7);
    // The senders parse the texts of the frame-byte edits, which the user cannot type into.
    for (QLineEdit* e : {Edit4, Edit2}) {
        e->setReadOnly(true);
        e->setFixedWidth(28);
        e->setAlignment(Qt::AlignCenter);
    }
    function->addWidget(Label22);
    function->addWidget(ComboBoxAddr, 1);
    function->addWidget(ComboBoxCmd, 1);
    function->addWidget(Label4);
    function->addWidget(Edit4);
    function->addWidget(Edit2);
    enocean->addLayout(function);

    GroupBox4 = MakeGroup("GroupBox4", "EnOcean button settings", GroupBox7);
    auto* buttons = new QGridLayout(GroupBox4);
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setHorizontalSpacing(6);
    Label2 = MakeLabel("Label2", "Button entry no", GroupBox4);
    // Empty until ButtonLoadR58SettingsClick fills in the entry numbers.
    ComboBoxEintrag1 = MakeList("ComboBoxEintrag1", GroupBox4);
    Label1 = MakeLabel("Label1", "Key No", GroupBox4);
    ComboBoxTasteAuswahl = MakeList("ComboBoxTasteAuswahl", GroupBox4);
    ButtonNextButtonKey = MakeButton("ButtonNextButtonKey", "Next key", GroupBox4);
    ButtonTestButtonfunktion = MakeButton("ButtonTestButtonfunktion", "Test function", GroupBox4);
    ButtonSendTaster = MakeButton("ButtonSendTaster", "Confirm and Send configuration", GroupBox4);
    // Disabled until the ID edit has text; EditCurrentButtonIdChange enables it.
    ButtonSendTaster->setEnabled(false);
    // All five controls take the send button's preferred width, so the column's controls share the
    // width of that caption.
    for (QWidget* w : {static_cast<QWidget*>(ComboBoxEintrag1), static_cast<QWidget*>(ComboBoxTasteAuswahl),
                       static_cast<QWidget*>(ButtonNextButtonKey), static_cast<QWidget*>(ButtonTestButtonfunktion),
                       static_cast<QWidget*>(ButtonSendTaster)})
        w->setMinimumWidth(ButtonSendTaster->sizeHint().width());
    auto* entryColumn = new QVBoxLayout;
    entryColumn->addLayout(Captioned(Label2, ComboBoxEintrag1));
    entryColumn->addLayout(Captioned(Label1, ComboBoxTasteAuswahl));
    entryColumn->addWidget(ButtonNextButtonKey);
    entryColumn->addWidget(ButtonTestButtonfunktion);
    entryColumn->addWidget(ButtonSendTaster);
    entryColumn->addStretch(1);
    buttons->addLayout(entryColumn, 0, 0);

    GroupBox1 = MakeGroup("GroupBox1", "Known EnOcean buttons", GroupBox4);
    auto* known = new QVBoxLayout(GroupBox1);
    ListBoxKnownButtons = Named<platform::ListBox>("ListBoxKnownButtons", GroupBox1);
    ListBoxKnownButtons->setFrameShape(QFrame::NoFrame);
    // Keeps at least 40 pixels of list when the group is squeezed.
    ListBoxKnownButtons->setMinimumHeight(40);
    // One line height for all, laid out in batches between events: a list of
    // thousands is not measured and laid out whole on every addition.
    for (QListWidget* list : {ListBoxKnownRemotes, ListBoxKnownButtons}) {
        list->setUniformItemSizes(true);
        list->setLayoutMode(QListView::Batched);
    }
    known->addWidget(ListBoxKnownButtons, 1);
    GroupBox10 = MakeGroup("GroupBox10", "Current EnOcean Button", GroupBox1);
    auto* currentButton = new QGridLayout(GroupBox10);
    Label5 = MakeLabel("Label5", "ID", GroupBox10);
    EditCurrentButtonId = MakeEdit("EditCurrentButtonId", "", 0, GroupBox10);
    Label26 = MakeLabel("Label26", "Signal quality", GroupBox10);
    ProgressBar3 = MakeBar("ProgressBar3", GroupBox10);
    FitIdText(EditCurrentButtonId);
    currentButton->addWidget(Label5, 0, 0);
    currentButton->addWidget(EditCurrentButtonId, 0, 1);
    currentButton->addWidget(Label26, 1, 0, 1, 2);
    currentButton->addWidget(ProgressBar3, 2, 0, 1, 2);
    // Fixed height, so any extra height in the group goes to the list above.
    GroupBox10->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    known->addWidget(GroupBox10);
    buttons->addWidget(GroupBox1, 0, 1);
    buttons->setColumnStretch(1, 1);
    enocean->addWidget(GroupBox4, 1);

    GroupBox6 = MakeGroup("GroupBox6", "Timer", GroupBox7);
    auto* timer = new QGridLayout(GroupBox6);
    Label3 = MakeLabel("Label3", "Timer No", GroupBox6);
    ComboBoxEintrag2 = MakeList("ComboBoxEintrag2", GroupBox6);
    Label10 = MakeLabel("Label10", "Time", GroupBox6);
    // No time is chosen at the start, so the sender refuses with NoTime until one is picked.
    ComboBoxZeit = MakeList("ComboBoxZeit", GroupBox6, workbench::HalfMinuteList, -1);
    Label6 = MakeLabel("Label6", "Source 1", GroupBox6);
    ComboBoxQuelle1 = MakeList("ComboBoxQuelle1", GroupBox6);
    Label8 = MakeLabel("Label8", "Source 2", GroupBox6);
    ComboBoxQuelle2 = MakeList("ComboBoxQuelle2", GroupBox6);
    Label12 = MakeLabel("Label12", "Source 3", GroupBox6);
    ComboBoxQuelle3 = MakeList("ComboBoxQuelle3", GroupBox6);
    ButtonSendTimer = MakeButton("ButtonSendTimer", "send timer config", GroupBox6);
    timer->addLayout(Captioned(Label3, ComboBoxEintrag2), 0, 0);
    timer->addLayout(Captioned(Label10, ComboBoxZeit), 0, 1);
    timer->addLayout(Captioned(Label6, ComboBoxQuelle1), 1, 0);
    timer->addLayout(Captioned(Label8, ComboBoxQuelle2), 1, 1);
    timer->addLayout(Captioned(Label12, ComboBoxQuelle3), 2, 0);
    timer->addWidget(ButtonSendTimer, 2, 1);
    // Hidden without KeepPlaceWhenHidden, so the startup-timer group moves up into its space.
    GroupBox6->setVisible(false);
    enocean->addWidget(GroupBox6);

    GroupBox11 = MakeGroup("GroupBox11", "Startup Timer", GroupBox7);
    auto* startup = new QGridLayout(GroupBox11);
    Label27 = MakeLabel("Label27", "Entry no", GroupBox11);
    ComboBoxStartupTimerEntry = MakeList("ComboBoxStartupTimerEntry", GroupBox11);
    Label28 = MakeLabel("Label28", "Time", GroupBox11);
    // Created with the half-minute items, but ButtonLoadR58SettingsClick refills it with
    // StartupTimeItemTexts.
    ComboBoxStartupZeit = MakeList("ComboBoxStartupZeit", GroupBox11, workbench::HalfMinuteList, -1);
    Button9 = MakeButton("Button9", "Confirm and Send Starup Timer", GroupBox11);
    startup->addLayout(Captioned(Label27, ComboBoxStartupTimerEntry), 0, 0);
    startup->addLayout(Captioned(Label28, ComboBoxStartupZeit), 0, 1);
    // Aligned to the bottom so the button lines up with the lists under their captions.
    startup->addWidget(Button9, 0, 2, Qt::AlignBottom);
    startup->setColumnStretch(1, 1);
    Button9->setMinimumWidth(Button9->sizeHint().width());
    // Fixed at 64 pixels; column 1 takes the stretch instead.
    ComboBoxStartupTimerEntry->setFixedWidth(64);
    enocean->addWidget(GroupBox11);
    device->addWidget(GroupBox7, 0, 1);

    // Device settings, in one row under both columns.
    GroupBox8 = MakeGroup("GroupBox8", "Device settings", GroupBoxDevice);
    auto* settings = new QGridLayout(GroupBox8);
    settings->setHorizontalSpacing(6);
    // One column of settings: where to store each widget made and its name and text. percent is
    // null for rows without a percent label.
    struct Setting {
        QLabel** caption;
        const char* captionName;
        const char* captionText;
        QLineEdit** edit;
        const char* editName;
        const char* text;
        int maxLength;
        QLabel** percent;
        const char* percentName;
    };
    // The order matches SettingEdits and the key handlers' indexes 0 to 5: power-on, system
    // failure, min, max, fade time, fade rate.
    const Setting rows[] = {
        {&Label9, "Label9", "Power on Level", &EditPowerOnLevel, "EditPowerOnLevel", "254", 3, &LabelPowerOnLevel,
         "LabelPowerOnLevel"},
        {&Label13, "Label13", "Sys Failure Level", &EditSysFailureLevel, "EditSysFailureLevel", "254", 3,
         &LabelSysFailureLevel, "LabelSysFailureLevel"},
        {&Label14, "Label14", "Min Level", &EditMinLevel, "EditMinLevel", "1", 3, &LabelMinLevel, "LabelMinLevel"},
        {&Label15, "Label15", "Max Level", &EditMaxLevel, "EditMaxLevel", "254", 3, &LabelMaxLevel, "LabelMaxLevel"},
        {&Label16, "Label16", "Fade Time", &EditFadeTime, "EditFadeTime", "1", 2, nullptr, nullptr},
        {&Label17, "Label17", "Fade Rate", &EditFadeRate, "EditFadeRate", "6", 2, nullptr, nullptr},
    };
    // Counts grid columns. A row with a percent label takes two and a fade row takes one, so the
    // six rows end at column 4 × 2 + 2 = 10.
    int column = 0;
    for (const Setting& row : rows) {
        *row.caption = MakeLabel(row.captionName, row.captionText, GroupBox8);
        *row.edit = MakeEdit(row.editName, row.text, row.maxLength, GroupBox8);
        (*row.edit)->setFixedWidth(34);
        // Long captions wrap onto two lines, so the row fits beside the buttons
        // with the percent labels' widest texts; the fade captions wrap at each
        // blank, over their edits.
        (*row.caption)->setWordWrap(true);
        (*row.caption)->setFixedWidth(row.percent ? 64 : std::max(34, WidestWord(*row.caption)));
        (*row.caption)->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // A caption with a percent label spans both of its columns; a fade caption covers only its
        // edit.
        settings->addWidget(*row.caption, 0, column, 1, row.percent ? 2 : 1);
        settings->addWidget(*row.edit, 1, column);
        if (row.percent) {
            *row.percent = MakeLabel(row.percentName, "-", GroupBox8);
            FitPercentTexts(*row.percent);
            settings->addWidget(*row.percent, 1, column + 1);
            // The extra step for the percent label's column.
            ++column;
        }
        ++column;
    }
    // Column 10 stays empty and takes the stretch, which pushes the two buttons to column 11 at
    // the right.
    settings->setColumnStretch(column, 1);
    Button2 = MakeButton("Button2", "Set all for current device", GroupBox8);
    Button6 = MakeButton("Button6", "Set all for complete system", GroupBox8);
    // Both buttons take Button6's preferred width, so they are equally wide one above the other.
    Button2->setMinimumWidth(Button6->sizeHint().width());
    Button6->setMinimumWidth(Button6->sizeHint().width());
    settings->addWidget(Button2, 0, column + 1);
    settings->addWidget(Button6, 1, column + 1);
    // Row 1, under both the device and EnOcean columns and beside the sensor column.
    device->addWidget(GroupBox8, 1, 0, 1, 2);

    // Sensor column.
    GroupBoxSensor = MakeGroup("GroupBoxSensor", "DALI Sensor", GroupBoxDevice);
    // Fixed at 176 pixels wide.
    GroupBoxSensor->setFixedWidth(176);
    auto* sensor = new QVBoxLayout(GroupBoxSensor);
    sensor->setSpacing(4);
    auto* sensorSpeed = new QHBoxLayout;
    SpeedButton6 = MakeSpeedButton("SpeedButton6", "Search existing Sensors", "search_sensors", GroupBoxSensor);
    SpeedButton4 = MakeSpeedButton("SpeedButton4", "Search all (new) Sensors", "search_new_sensors", GroupBoxSensor);
    SpeedButton5 = MakeSpeedButton("SpeedButton5", "", "stop", GroupBoxSensor);
    // The sensor stop button starts disabled, like the device one.
    SpeedButton5->setEnabled(false);
    sensorSpeed->addWidget(SpeedButton6);
    sensorSpeed->addWidget(SpeedButton4);
    sensorSpeed->addWidget(SpeedButton5);
    sensorSpeed->addStretch(1);
    sensor->addLayout(sensorSpeed);
    Label24 = MakeLabel("Label24", "select sensor", GroupBoxSensor);
    ComboBoxSensor = MakeList("ComboBoxSensor", GroupBoxSensor);
    sensor->addLayout(Captioned(Label24, ComboBoxSensor));
    Label19 = MakeLabel("Label19", "Action on Movement", GroupBoxSensor);
    ComboBoxActionOnMovement =
        MakeList("ComboBoxActionOnMovement", GroupBoxSensor, workbench::CommandList, 5);
    sensor->addLayout(Captioned(Label19, ComboBoxActionOnMovement));
    Label18 = MakeLabel("Label18", "Time", GroupBoxSensor);
    // No sensor time is chosen at the start.
    ComboBoxZeitSensor = MakeList("ComboBoxZeitSensor", GroupBoxSensor, workbench::SensorTimeList, -1);
    sensor->addLayout(Captioned(Label18, ComboBoxZeitSensor));
    Label20 = MakeLabel("Label20", "Action after Time", GroupBoxSensor);
    ComboBoxActionAfterMovementTime =
        MakeList("ComboBoxActionAfterMovementTime", GroupBoxSensor, workbench::CommandList, 0);
    sensor->addLayout(Captioned(Label20, ComboBoxActionAfterMovementTime));
    Label21 = MakeLabel("Label21", "Controlled Group", GroupBoxSensor);
    ComboBoxMovementAddr = MakeList("ComboBoxMovementAddr", GroupBoxSensor, workbench::AddressList, 0);
    sensor->addLayout(Captioned(Label21, ComboBoxMovementAddr));
    sensor->addSpacing(6);
    Button10 = MakeButton("Button10", "Send Sensor Config", GroupBoxSensor);
    Button11 = MakeButton("Button11", "Sensor LED Off", GroupBoxSensor);
    Button12 = MakeButton("Button12", "Sensor LED On", GroupBoxSensor);
    sensor->addWidget(Button10);
    sensor->addWidget(Button11);
    sensor->addWidget(Button12);
    sensor->addStretch(1);
    // Column 2 spans both rows. Column 1 and row 0 take the stretch, so the EnOcean column and the
    // top row grow.
    device->addWidget(GroupBoxSensor, 0, 2, 2, 1);
    device->setColumnStretch(1, 1);
    device->setRowStretch(0, 1);

    // Hidden until EditCurrentRemoteIdChange sees a non-empty ID; because it keeps its place, the
    // window's layout does not shift when it appears.
    GroupBoxDevice->setVisible(false);
    KeepPlaceWhenHidden(GroupBoxDevice);

    // Status bar, the progress bar that the show event places over panel 4,
    // and the hidden preset button.
    StatusBar1 = new platform::PanelStatusBar(5, 150, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    ProgressBar1 = MakeBar("ProgressBar1", central);
    ProgressBar1->setVisible(false);
    ButtonLoadR58Settings = MakeButton("ButtonLoadR58Settings", "load R58 settings", central);
    // Hidden, but WireEvents still wires it like any other button; ButtonLoadR58SettingsClick is
    // run from the decoder instead of a visible click.
    ButtonLoadR58Settings->setVisible(false);

    Timer1 = Named<QTimer>("Timer1", this);
    Timer2 = Named<QTimer>("Timer2", this);
    for (QTimer* t : {Timer1, Timer2}) {
        // Both timers tick every 100 ms from the start. WireEvents connects them with the
        // immediate runner, so they also fire while a handler waits.
        t->setInterval(100);
        t->start();
    }

    for (platform::FileDialog* dialog : {&SaveDialog1, &OpenDialog1}) {
        // Both dialogs offer only .ini files; Kind decides which one saves and which one opens.
        dialog->Filter = "Configuration File|*.ini";
        dialog->DefaultExt = "*.ini";
    }
    SaveDialog1.Kind = platform::FileDialogRequest::Kind::Save;
    OpenDialog1.Kind = platform::FileDialogRequest::Kind::Open;
}

// Each menu, item and separator gets an object name, as the controls do.
void TFormMain::CreateMenu()
{
    MainMenu1 = Named<QMenuBar>("MainMenu1", this);
    setMenuBar(MainMenu1);
    auto menu = [this](const char* name, const char* caption) {
        QMenu* m = MainMenu1->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QLatin1String(name));
        // Separators stay where the design puts them, also first or last in view.
        m->setSeparatorsCollapsible(false);
        return m;
    };
    // Items are plain actions, and WireEvents connects their triggered signals.
    auto item = [](QMenu* m, const char* name, const char* caption) {
        QAction* a = m->addAction(QString::fromLatin1(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto separator = [](QMenu* m, const char* name) {
        QAction* a = m->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };
    Programm1 = menu("Programm1", "Programm");
    Close1 = item(Programm1, "Close1", "Close");
    Communication1 = menu("Communication1", "Communication");
    ScanCOmPorts1 = item(Communication1, "ScanCOmPorts1", "Scan COM Ports");
    OpenClosePort1 = item(Communication1, "OpenClosePort1", "Open/Close Port");
    System1 = menu("System1", "System");
    SavetoFile1 = item(System1, "SavetoFile1", "Save to File");
    N1 = separator(System1, "N1");
    LoadfromFile1 = item(System1, "LoadfromFile1", "Load from File");
    WriteConfigurationtodevices1 = item(System1, "WriteConfigurationtodevices1", "Write Configuration to devices");
    N2 = separator(System1, "N2");
    ResetSystembacktofactorydefault1 =
        item(System1, "ResetSystembacktofactorydefault1", "Reset DALI System back to factory default");
    N4 = separator(System1, "N4");
    ResetEnOceanconfiguration1 = item(System1, "ResetEnOceanconfiguration1", "Reset EnOcean configuration");
    EnOceanUSBinterface1 = menu("EnOceanUSBinterface1", "EnOcean USB interface");
    ChangeID1 = item(EnOceanUSBinterface1, "ChangeID1", "Change ID");
    ResetInterface1 = item(EnOceanUSBinterface1, "ResetInterface1", "Reset Interface");
    Help1 = menu("Help1", "Help");
    ShowDebugwindow1 = item(Help1, "ShowDebugwindow1", "Show Debug window");
    // Hidden like the debug tool button, though it stays connected to the same handler.
    ShowDebugwindow1->setVisible(false);
    N3 = separator(Help1, "N3");
    About1 = item(Help1, "About1", "About");
}

namespace {

// Connects an event to a handler, which run then runs as it sees fit.
template <class Sender, class Signal, class Run>
void On(TFormMain* form, Sender* sender, Signal signal, void (TFormMain::*handler)(QObject*), const Run& run)
{
    // The lambda takes no arguments, so it fits any signal, and using form as the context object
    // ends the connection when the form is destroyed. run decides whether the handler runs, and
    // the handler gets the sender as its argument.
    QObject::connect(sender, signal, form, [form, sender, handler, run] {
        run([form, sender, handler] { (form->*handler)(sender); });
    });
}

// Connects a button's click to its handler. A press made during a wait can
// only come from code or an accessibility tool (the window ignores the
// user's): its click, which may come once the wait is over, starts nothing.
template <class Run>
void OnClick(TFormMain* form, QAbstractButton* button, void (TFormMain::*handler)(QObject*), const Run& run)
{
    // One flag per button, shared by the two connections and living as long as they do.
    auto pressedInWait = std::make_shared<bool>(false);
    QObject::connect(button, &QAbstractButton::pressed, form, [pressedInWait] {
        platform::Application& app = platform::App();
        *pressedInWait = app.Waiting();
        if (*pressedInWait) app.Refuse();
    });
    QObject::connect(button, &QAbstractButton::clicked, form, [form, button, handler, run, pressedInWait] {
        // Resets the flag whatever it held, so the next press starts clean; a click whose press
        // came during a wait is dropped.
        if (std::exchange(*pressedInWait, false)) return;
        // Otherwise the runner decides, as for any other event.
        run([form, button, handler] { (form->*handler)(button); });
    });
}

} // namespace

// Chooses for each connection how its handler runs: now for timers, text and slider changes and
// Close; user for what the user starts; stop for the two stop buttons.
void TFormMain::WireEvents()
{
    // An exception that escapes a handler is shown by the application's
    // exception display. Timers and change handlers run where they fire: they
    // start nothing on the bus, and a change from code must show at once.
    const auto now = [](const std::function<void()>& handler) { platform::Guarded(handler); };
    // What the user starts: refused while another handler waits for the bus
    // or shows a box on its way (see platform::Application::Waiting),
    // whatever started it (a click, an accessibility action, a click from
    // code), and not run once the window is closed.
    const auto refusedIn = [](bool longRun, const std::function<void()>& handler) {
        // Checked in order: a terminated application runs nothing and shows nothing; a wait, or a
        // long run when longRun is set, is refused.
        platform::Application& app = platform::App();
        if (app.Terminated()) return;
        if (app.Waiting() || (longRun && app.LongRunning())) {
            app.Refuse();
            return;
        }
        // A guard held for exactly the handler's run.
        const platform::Application::Handler running(app);
        platform::Guarded(handler);
    };
    // During a long run only its stop acts (and Close, which runs now).
    const auto user = [refusedIn](const std::function<void()>& handler) { refusedIn(true, handler); };
    // stop skips only the long-run check, so a stop button is still refused during a wait.
    const auto stop = [refusedIn](const std::function<void()>& handler) { refusedIn(false, handler); };

    On(this, Timer1, &QTimer::timeout, &TFormMain::Timer1Timer, now);
    On(this, Timer2, &QTimer::timeout, &TFormMain::Timer2Timer, now);

    const std::pair<QToolButton*, void (TFormMain::*)(QObject*)> toolButtons[] = {
        {ToolButton1, &TFormMain::ToolButton1Click},   {ToolButton4, &TFormMain::ToolButton4Click},
        {ToolButton2, &TFormMain::ToolButton2Click},   {ToolButton5, &TFormMain::ToolButton5Click},
        {ToolButton6, &TFormMain::ToolButton6Click},   {ToolButton7, &TFormMain::ToolButton7Click},
        {ToolButton9, &TFormMain::ToolButton9Click},   {SpeedButton1, &TFormMain::SpeedButton1Click},
        {SpeedButton2, &TFormMain::SpeedButton2Click}, {SpeedButton4, &TFormMain::SpeedButton4Click},
        {SpeedButton6, &TFormMain::SpeedButton6Click},
    };
    // Tool and speed buttons go through OnClick with user, so a press during a wait is refused and
    // its later click dropped.
    for (const auto& [button, handler] : toolButtons)
        OnClick(this, button, handler, user);
    // Both stop buttons call SpeedButton3Click, with the runner that still acts during a long run.
    for (QToolButton* button : {SpeedButton3, SpeedButton5})
        OnClick(this, button, &TFormMain::SpeedButton3Click, stop);

    // "Close" sends nothing; it acts at once, also during a wait, whose
    // command it ends as the close box does.
    On(this, Close1, &QAction::triggered, &TFormMain::Close1Click, now);
    // Menu items reuse the tool-button handlers, which then get the action, not the button, as
    // their sender.
    const std::pair<QAction*, void (TFormMain::*)(QObject*)> menuItems[] = {
        {ScanCOmPorts1, &TFormMain::ToolButton4Click},
        {OpenClosePort1, &TFormMain::ToolButton1Click},
        {SavetoFile1, &TFormMain::ToolButton2Click},
        {LoadfromFile1, &TFormMain::ToolButton5Click},
        {WriteConfigurationtodevices1, &TFormMain::ToolButton6Click},
        {ResetSystembacktofactorydefault1, &TFormMain::ToolButton7Click},
        {ResetEnOceanconfiguration1, &TFormMain::ResetEnOceanconfiguration1Click},
        {ChangeID1, &TFormMain::ChangeID1Click},
        {ResetInterface1, &TFormMain::ResetInterface1Click},
        {ShowDebugwindow1, &TFormMain::ToolButton9Click},
        {About1, &TFormMain::About1Click},
    };
    // Actions have no press, so they use On with the user runner and no press flag.
    for (const auto& [action, handler] : menuItems)
        On(this, action, &QAction::triggered, handler, user);

    const std::pair<QPushButton*, void (TFormMain::*)(QObject*)> buttons[] = {
        {Button4, &TFormMain::Button4Click},
        {Button5, &TFormMain::Button5Click},
        {Button8, &TFormMain::Button8Click},
        {Button1, &TFormMain::Button1Click},
        {Button3, &TFormMain::Button3Click},
        {Button7, &TFormMain::Button7Click},
        {ButtonShowCurrentGroup, &TFormMain::ButtonShowCurrentGroupClick},
        {ButtonStoreScene, &TFormMain::ButtonStoreSceneClick},
        {Button2, &TFormMain::Button2Click},
        {Button6, &TFormMain::Button6Click},
        {ButtonTestButtonfunktion, &TFormMain::ButtonTestButtonfunktionClick},
        {ButtonLoadR58Settings, &TFormMain::ButtonLoadR58SettingsClick},
        {ButtonSendTaster, &TFormMain::ButtonSendTasterClick},
        {ButtonNextButtonKey, &TFormMain::ButtonNextButtonKeyClick},
        {ButtonSendTimer, &TFormMain::ButtonSendTimerClick},
        {Button9, &TFormMain::Button9Click},
        {Button10, &TFormMain::Button10Click},
        {Button11, &TFormMain::Button11Click},
        {Button12, &TFormMain::Button12Click},
    };
    // Every push button, the hidden preset button included, is refused during a wait and during a
    // long run.
    for (const auto& [button, handler] : buttons)
        OnClick(this, button, handler, user);

    // Drop-down lists react to the user's choice only, not to changes from code.
    const std::pair<QComboBox*, void (TFormMain::*)(QObject*)> lists[] = {
        {ComboBoxDaliDevices, &TFormMain::ComboBoxDaliDevicesClick},
        {ComboBoxGroup, &TFormMain::RadioGroup1Click},
        {ComboBoxScene, &TFormMain::ComboBoxSceneClick},
        {ComboBoxAddr, &TFormMain::ComboBoxAddrChange},
        {ComboBoxCmd, &TFormMain::ComboBoxAddrChange},
        {ComboBoxEintrag1, &TFormMain::ComboBoxEintrag1Change},
        {ComboBoxEintrag2, &TFormMain::ComboBoxEintrag2Change},
        {ComboBoxStartupTimerEntry, &TFormMain::ComboBoxStartupTimerEntryChange},
        {ComboBoxSensor, &TFormMain::ComboBoxSensorChange},
    };
    // activated fires only for a user's pick, so setCurrentIndex and SelectItem called from code
    // run none of these handlers. The address and command lists share one handler.
    for (const auto& [list, handler] : lists)
        On(this, list, &QComboBox::activated, handler, user);

    const std::pair<platform::ListBox*, void (TFormMain::*)(QObject*)> listBoxes[] = {
        {ListBoxKnownRemotes, &TFormMain::ListBoxKnownRemotesClick},
        {ListBoxKnownButtons, &TFormMain::ListBoxKnownButtonsClick},
    };
    // The list box's own OnClick callback, routed through user like the buttons.
    for (const auto& [list, handler] : listBoxes)
        list->OnClick = [this, user, list = list, handler = handler] {
            user([this, list, handler] { (this->*handler)(list); });
        };

    // Edits: change handlers run on every real change of the text.
    const std::pair<QLineEdit*, void (TFormMain::*)(QObject*)> edits[] = {
        {EditCurrentRemoteId, &TFormMain::EditCurrentRemoteIdChange},
        {EditSzenenWert, &TFormMain::EditSzenenWertChange},
        {EditPowerOnLevel, &TFormMain::EditPowerOnLevelChange},
        {EditSysFailureLevel, &TFormMain::EditSysFailureLevelChange},
        {EditMinLevel, &TFormMain::EditMinLevelChange},
        {EditMaxLevel, &TFormMain::EditMaxLevelChange},
        {EditCurrentButtonId, &TFormMain::EditCurrentButtonIdChange},
    };
    // textChanged fires for setText from code too, but not when the text stays the same, which is
    // why ChooseDevice calls the level handlers itself.
    for (const auto& [edit, handler] : edits)
        On(this, edit, &QLineEdit::textChanged, handler, now);
    // The slider and the scene edit update each other, and each handler compares values first.
    // Typing 128 sets the slider to 128, whose handler then finds 128 in the edit and stops.
    On(this, TrackBarSceneLevel, &QSlider::valueChanged, &TFormMain::TrackBarSceneLevelChange, now);

    // Edits whose value Enter applies.
    using KeyHandler = void (TFormMain::*)(QObject*, int&, Qt::KeyboardModifiers);
    const std::pair<QLineEdit*, KeyHandler> keyHandlers[] = {
        {EditSzenenWert, &TFormMain::EditSzenenWertKeyUp},
        {EditPowerOnLevel, &TFormMain::EditPowerOnLevelKeyUp},
        {EditSysFailureLevel, &TFormMain::EditSysFailureLevelKeyUp},
        {EditMinLevel, &TFormMain::EditMinLevelKeyUp},
        {EditMaxLevel, &TFormMain::EditMaxLevelKeyUp},
        {EditFadeTime, &TFormMain::EditFadeTimeKeyUp},
        {EditFadeRate, &TFormMain::EditFadeRateKeyUp},
    };
    // OnKeyUp passes key by reference. user runs the handler before it returns, so the inner
    // lambda's reference to key is still valid when it is used.
    for (const auto& [edit, handler] : keyHandlers)
        platform::OnKeyUp(
            edit, [this, user, edit = edit, handler = handler](int& key, Qt::KeyboardModifiers shift) {
                // The handler gets the edit as its sender and the key as given; each of these
                // handlers acts only on key 13.
                user([this, edit, handler, &key, shift] { (this->*handler)(edit, key, shift); });
            });
}
