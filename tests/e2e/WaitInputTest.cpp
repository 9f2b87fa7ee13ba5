// Input made while a command waits for the controller's answer: the main
// window ignores it, with one beep, and nothing of it acts later; no handler
// starts inside the wait, whatever starts it; boxes take their input.

#include "SimFixture.h"
#include "UserInput.h"

#include "sim/Controller.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointingDevice>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <sys/resource.h>

namespace {

using Frames = std::vector<uint32_t>;

// The frames with a repeated attempt (the same frame again) counted once: a
// busy machine may poll out an attempt before the slow answer comes.
Frames Commands(Frames frames)
{
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

class WaitInput : public SimTest {
  protected:
    Frames FramesOf(uint32_t controller)
    {
        return installation.With([controller](sim::Model& model) {
            Frames frames;
            for (const sim::Payload& p : model.FindController(controller)->commands)
                if (const auto frame = sim::ForwardFrameOf(p)) frames.push_back(*frame);
            return frames;
        });
    }

    static int Row(QListWidget* list, uint32_t id, int digits)
    {
        const QString text = QStringLiteral("0x%1").arg(id, digits, 16, QLatin1Char('0')).toUpper().replace(
            QLatin1String("0X"), QLatin1String("0x"));
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().startsWith(text)) return row;
        return -1;
    }
    static void ClickRow(QListWidget* list, int row) { user::Click(list->viewport(), user::RowPoint(list, row)); }

    // Device 5, whose choice ends with a box: its group query goes unanswered.
    void StartWithAChoiceThatEndsInABox()
    {
        installation.With([](sim::Model& model) {
            model.FindController(ControllerId)->bus.AddGear(5);
            model.faults.dropFrame = 0x0BC0;
            model.faults.dropFrameAnswers = -1;
        });
        StartAndConnect();
        LoadModel("[System]\r\nRemoteId=0x01A2B3C4\r\n[Device5]\r\npresent=1\r\nMaxLevel=254\r\n");
        main->Polling = TFormMain::ReceivePolling{1, std::chrono::milliseconds(1)};
    }

    // A model with one device whose settings the transfer writes.
    void StartWithADeviceToWrite()
    {
        installation.With([](sim::Model& model) {
            model.FindController(ControllerId)->bus.AddGear(0);
            model.faults.answerDelayMs = 20;
        });
        StartAndConnect();
        LoadModel("[System]\r\nRemoteId=0x01A2B3C4\r\n[Device0]\r\npresent=1\r\nGroup=3\r\nMaxLevel=250\r\n");
    }
};

// 40 controllers in range: a row clicked while "All max" waits, as controller
// 30 announces itself and its row is selected and scrolled to, picks nothing;
// nor does a push-button clicked as another is pressed, nor a press made in
// the wait whose release comes after it. The next command goes to the
// controller chosen before.
TEST_F(WaitInput, ListRowsClickedDuringAWaitPickNothingThoughTelegramsMoveTheLists)
{
    constexpr uint32_t First = ControllerId;
    installation.With([](sim::Model& model) {
        for (uint32_t i = 1; i < 40; ++i)
            model.AddController(First + i);
        model.faults.answerDelayMs = 250;
    });
    StartAndConnect();
    for (uint32_t i = 0; i < 40; ++i)
        installation.Announce(First + i);
    for (uint32_t b = 0x00111111; b <= 0x00111115; ++b)
        installation.InjectButton(b, 0x30, 60);
    QListWidget* remotes = main->ListBoxKnownRemotes;
    QListWidget* buttons = main->ListBoxKnownButtons;
    ASSERT_TRUE(PumpUntil([&] { return remotes->count() == 40 && buttons->count() == 5; }, 5000));
    ClickRow(remotes, Row(remotes, First, 8));
    ClickRow(buttons, Row(buttons, 0x00111113, 8));
    ASSERT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    ASSERT_EQ(main->EditCurrentButtonId->text(), "0x00111113");

    const QPoint pressedAt = user::RowPoint(remotes, Row(remotes, First + 5, 8));
    bool pressedInWait = false;
    OnceACommandIsOnAir([&] {
        ClickRow(remotes, Row(remotes, First + 5, 8));
        ClickRow(buttons, Row(buttons, 0x00111111, 8));
        installation.Announce(First + 30);
        installation.InjectButton(0x00111115, 0x30, 60);
        // Later in the wait, once the telegrams have moved the lists.
        QTimer::singleShot(120, main, [&] {
            pressedInWait = platform::App().Waiting();
            user::Press(remotes->viewport(), pressedAt);
        });
    });
    user::Click(main->Button5); // "All max"
    ASSERT_TRUE(pressedInWait);
    EXPECT_EQ(remotes->currentRow(), Row(remotes, First + 30, 8));
    EXPECT_EQ(buttons->currentRow(), Row(buttons, 0x00111115, 8));
    user::Release(remotes->viewport(), pressedAt);
    Pump(300);
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C4");
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00111113");
    EXPECT_EQ(beeps, 1);

    user::Click(main->Button4); // "All off"
    EXPECT_EQ(Commands(FramesOf(First)), Frames({0xFF05, 0xFF00}));
    for (uint32_t i = 1; i < 40; ++i)
        EXPECT_TRUE(FramesOf(First + i).empty()) << i;
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A button's click() from code and its accessibility action, during a wait:
// the handler does not run, then or later.
TEST_F(WaitInput, AHandlerStartedFromCodeOrAccessibilityDuringAWaitDoesNotRun)
{
    installation.With([](sim::Model& model) {
        model.FindController(ControllerId)->bus.AddGear(3);
        model.faults.answerDelayMs = 250;
    });
    StartAndConnect();
    LoadModel("[System]\r\nRemoteId=0x01A2B3C4\r\n[Device3]\r\npresent=1\r\n");
    PickItem(main->ComboBoxDaliDevices, main->ComboBoxDaliDevices->findText("3"));
    bool pressedInWait = false;
    OnceACommandIsOnAir([&] {
        main->Button4->click(); // "All off"
        // Late in the wait: the action's click comes 100 ms later, after it.
        QTimer::singleShot(200, main, [&] {
            pressedInWait = platform::App().Waiting();
            user::PressAccessibly(main->Button3); // "Device max"
        });
    });
    user::Click(main->Button5); // "All max"
    Pump(500);
    EXPECT_TRUE(pressedInWait);
    EXPECT_EQ(Commands(ForwardFrames()), Frames({0xFF05}));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>());
}

// Every kind of press aimed at the main window during a wait is taken before
// its control sees it, and so are the parts of its gesture; pointer moves pass.
TEST_F(WaitInput, EveryKindOfPressIsTakenBeforeTheControlSeesIt)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 150; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    QWidget* target = main->EditMaxLevel;
    const QString text = main->EditMaxLevel->text();
    struct Recorder : QObject {
        std::vector<QEvent::Type> seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::Paint:
            case QEvent::UpdateLater:
            case QEvent::UpdateRequest:
                break;
            default:
                seen.push_back(event->type());
            }
            return false;
        }
    } recorder;
    target->installEventFilter(&recorder);
    // Owned here: a device QTest makes lives on to the end of the process.
    const QPointingDevice touchDevice(QStringLiteral("touch screen"), 1, QInputDevice::DeviceType::TouchScreen,
                                      QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10,
                                      0);
    const QPointingDevice* touchScreen = &touchDevice;
    const QPointF at = target->rect().center();
    const QPointF global = target->mapToGlobal(at);
    QMimeData dropped;
    dropped.setText(QStringLiteral("77"));
    bool dropTaken = true;
    OnceACommandIsOnAir([&] {
        const auto send = [&](QEvent&& event) { QApplication::sendEvent(target, &event); };
        using Mouse = QMouseEvent;
        send(Mouse(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        send(Mouse(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        send(Mouse(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        send(Mouse(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        send(Mouse(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        send(QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
        send(QKeyEvent(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
        send(QWheelEvent(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false));
        send(QTouchEvent(QEvent::TouchBegin, touchScreen));
        send(QTouchEvent(QEvent::TouchEnd, touchScreen));
        const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
        send(QTabletEvent(QEvent::TabletPress, pen, at, global, 1, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                          Qt::LeftButton));
        send(QTabletEvent(QEvent::TabletRelease, pen, at, global, 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                          Qt::LeftButton, Qt::NoButton));
        QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        dropTaken = drop.isAccepted();
        // A move of no ignored gesture passes.
        send(Mouse(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    });
    user::Click(main->Button5); // "All max"
    EXPECT_EQ(recorder.seen, std::vector<QEvent::Type>{QEvent::MouseMove});
    EXPECT_FALSE(dropTaken);
    EXPECT_EQ(main->EditMaxLevel->text(), text);
    EXPECT_EQ(beeps, 1);
}

// A handler that ends with a box: what was clicked and typed during its wait
// does not act after the box either.
TEST_F(WaitInput, NothingMadeDuringAWaitActsAfterTheBoxThatEndsIt)
{
    StartWithAChoiceThatEndsInABox();
    OnceACommandIsOnAir([&] {
        user::Click(main->Button3); // "Device max"
        main->EditMaxLevel->selectAll();
        user::Type(main->EditMaxLevel, QStringLiteral("77"));
        user::Key(main->EditMaxLevel, Qt::Key_Return);
    });
    PickItem(main->ComboBoxDaliDevices, main->ComboBoxDaliDevices->findText("5"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "error doppelte Group");
    Pump(300);
    // The choice's own queries alone: no "Device max" (0x0B05), no level stored.
    for (uint32_t frame : ForwardFrames())
        EXPECT_TRUE(frame >> 8 == 0x0B && frame != 0x0B05) << std::hex << frame;
    EXPECT_NE(main->EditMaxLevel->text(), "77");
    EXPECT_EQ(beeps, 1);
}

// A box that the waiting handler shows on its way (here the stick's late
// base-ID result, taken by the command's own poll) runs its own loop: a
// button clicked from code meanwhile does not start its handler either.
TEST_F(WaitInput, NoHandlerStartsWhileTheWaitingHandlerShowsABox)
{
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    installation.With([](sim::Model& model) { model.faults.silentPackets = 1; });
    dialogs.answers = {platform::MsgResult::Ok, platform::MsgResult::Yes};
    AnswerChangeIdDialog("FF800000", true);
    main->ChangeID1->trigger();
    ASSERT_TRUE(main->BaseIdChangeAwaited());
    dialogs.whileBoxOpen = [&] {
        if (dialogs.boxes.back().caption == "Info") main->Button4->click(); // "All off"
    };
    main->Polling = {1, std::chrono::milliseconds(5)};
    ForgetForwardFrames();
    user::Click(main->Button5); // "All max"
    ASSERT_EQ(dialogs.boxes.back().text, "Changed");
    Pump(300);
    EXPECT_EQ(Commands(ForwardFrames()), Frames({0xFF05}));
    EXPECT_EQ(beeps, 1);
}

// The transfer disables its command for its length: the second click of a
// double-click, which comes during the run, writes nothing more.
TEST_F(WaitInput, ADoubleClickOnTheTransferWritesOnce)
{
    StartWithADeviceToWrite();
    const auto runTransfer = [&](bool twice) {
        if (twice)
            OnceACommandIsOnAir([&] { user::DoubleClick(main->ToolButton6); });
        else
            ForgetForwardFrames();
        user::Click(main->ToolButton6);
        Pump(300);
        return ForwardFrames();
    };
    const Frames once = runTransfer(false);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(runTransfer(true), once);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A dialog opened while a command waits (a port's error box, say) runs its
// own event loop and takes the user's input, or nobody could close it; while
// it is open the program is idle.
TEST_F(WaitInput, ADialogOpenedDuringAWaitTakesItsInputAndLeavesTheProgramIdle)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    const auto threadCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    int result = -1;
    std::chrono::microseconds cpu{};
    QElapsedTimer open;
    OnceACommandIsOnAir([&] {
        QDialog dialog(main);
        QTimer::singleShot(500, &dialog, [&] { user::Key(&dialog, Qt::Key_Escape); });
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(42); }); // the key never came
        const auto before = threadCpu();
        open.start();
        result = dialog.exec();
        cpu = std::chrono::duration_cast<std::chrono::microseconds>(threadCpu() - before);
    });
    user::Click(main->Button4); // "All off"
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(beeps, 0);
    // Idle: a small part of the time the dialog was open.
    EXPECT_LT(cpu.count(), open.elapsed() * 1000 / 5) << cpu.count() << " us in " << open.elapsed() << " ms";
}

// What an accessibility tool changes by calls during a wait (an edit's text,
// a slider's value, a drop-down's opening) is refused with the wait's one
// beep; after the wait the same calls act.
TEST_F(WaitInput, AccessibleChangesDuringAWaitAreRefused)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 400; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    main->EditMaxLevel->setText("200");
    QComboBox* list = main->ComboBoxAddr;
    QSlider* slider = main->TrackBarSceneLevel;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> changed;
    };
    const Case cases[] = {
        {"controller ID set", [&] { user::SetTextAccessibly(main->EditCurrentRemoteId, "0x0A0B0C0D"); },
         [&] { return main->EditCurrentRemoteId->text() != "0x01A2B3C4"; }},
        {"digit inserted into Max Level", [&] { user::InsertTextAccessibly(main->EditMaxLevel, 0, "9"); },
         [&] { return main->EditMaxLevel->text() != "200"; }},
        {"scene slider moved", [&] { user::SetValueAccessibly(slider, slider->value() == 7 ? 8 : 7); },
         [&, was = slider->value()] { return slider->value() != was; }},
        {"drop-down opened", [&] { user::ActAccessibly(list, QAccessibleActionInterface::showMenuAction()); },
         [&] { return list->view()->isVisible(); }},
    };
    std::vector<std::string> changedInWait;
    OnceACommandIsOnAir([&] {
        for (const Case& c : cases) {
            c.act();
            if (c.changed()) changedInWait.push_back(c.name);
        }
    });
    user::Click(main->Button5); // "All max"
    Pump(100);
    EXPECT_EQ(changedInWait, std::vector<std::string>());
    for (const Case& c : cases)
        EXPECT_FALSE(c.changed()) << c.name << " after the wait";
    EXPECT_EQ(Commands(ForwardFrames()), Frames({0xFF05}));
    EXPECT_EQ(beeps, 1);

    for (const Case& c : cases) {
        c.act();
        EXPECT_TRUE(c.changed()) << c.name << " outside a wait";
    }
    EXPECT_EQ(main->EditMaxLevel->text(), "9200");
    list->hidePopup();
    // A read-only field (the frame's hex bytes) is never the tool's to write.
    const QString hex = main->Edit4->text();
    user::SetTextAccessibly(main->Edit4, "77");
    user::InsertTextAccessibly(main->Edit4, 0, "7");
    EXPECT_EQ(main->Edit4->text(), hex);
    EXPECT_EQ(beeps, 1);
}

// During a long run the menus' items are disabled with their titles, and
// what an accessibility tool presses there starts nothing: no second
// transfer inside the first, no port closed, no file loaded; nor does it
// write the controller ID, whose panel the run disables.
TEST_F(WaitInput, AccessibleActionsDuringALongRunDoNothing)
{
    StartWithADeviceToWrite();
    ForgetForwardFrames();
    user::Click(main->ToolButton6); // "Write Configuration to devices"
    const Frames once = ForwardFrames();
    ASSERT_FALSE(once.empty());
    ASSERT_TRUE(dialogs.boxes.empty());
    const QString remote = main->EditCurrentRemoteId->text();
    dialogs.fileRequests.clear();
    dialogs.fileAnswers.push_back(TempPath("other.ini"));

    QMenu* const menus[] = {main->Communication1, main->System1, main->EnOceanUSBinterface1, main->Help1};
    const std::pair<QMenu*, QAction*> pressed[] = {
        {main->System1, main->WriteConfigurationtodevices1},
        {main->Communication1, main->OpenClosePort1},
        {main->System1, main->LoadfromFile1},
        {main->System1, main->ResetEnOceanconfiguration1},
    };
    std::vector<std::string> enabledInRun;
    OnceACommandIsOnAir([&] {
        for (QMenu* menu : menus)
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && item->isEnabled())
                    enabledInRun.push_back(item->text().toStdString());
        for (const auto& [menu, item] : pressed)
            user::ChooseMenuItemAccessibly(menu, item);
        user::SetTextAccessibly(main->EditCurrentRemoteId, "0x0A0B0C0D");
    });
    user::Click(main->ToolButton6);
    Pump(300);
    EXPECT_EQ(enabledInRun, std::vector<std::string>());
    EXPECT_EQ(ForwardFrames(), once);
    EXPECT_TRUE(main->PortOpen());
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>());
    EXPECT_EQ(main->EditCurrentRemoteId->text(), remote);
    EXPECT_TRUE(main->WriteConfigurationtodevices1->isEnabled());
    EXPECT_TRUE(main->System1->menuAction()->isEnabled());
}

// A press whose release never reaches the window, because a box opened over
// it or the key was let go in another window, leaves nothing behind: the
// next click and the next Enter act.
TEST_F(WaitInput, APressWhoseReleaseWasLostDoesNotEatTheNext)
{
    StartWithAChoiceThatEndsInABox();
    // The device choice ends with a box, under which the button's release is lost.
    OnceACommandIsOnAir([&] { user::Press(main->Button3); }); // "Device max"
    PickItem(main->ComboBoxDaliDevices, main->ComboBoxDaliDevices->findText("5"));
    ASSERT_EQ(BoxTexts(), std::vector<std::string>({"error doppelte Group"}));
    ForgetForwardFrames();
    user::Click(main->Button3);
    EXPECT_EQ(Commands(ForwardFrames()), Frames({0x0B05}));
    EXPECT_FALSE(main->Button3->isDown());

    // Enter pressed during "All max", let go elsewhere.
    main->Polling = TFormMain::ReceivePolling{};
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 400; });
    OnceACommandIsOnAir([&] { QTest::keyPress(main->EditMaxLevel, Qt::Key_Return); });
    user::Click(main->Button5);
    main->EditMaxLevel->setText("200");
    ForgetForwardFrames();
    PressEnter(main->EditMaxLevel);
    const Frames stored = ForwardFrames();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front(), 0xA3C8u); // the value into DTR0
    EXPECT_EQ(beeps, 2);
}

// A key held through a wait: X may hand on its auto-repeat as a release and
// a press with one timestamp after the wait; they are the same hold and do
// not move the device choice. A new press does.
TEST_F(WaitInput, AKeyHeldThroughAWaitDoesNotActAfterIt)
{
    installation.With([](sim::Model& model) {
        for (int a : {1, 2, 3})
            model.FindController(ControllerId)->bus.AddGear(a);
        model.faults.answerDelayMs = 400;
    });
    StartAndConnect();
    LoadModel("[System]\r\nRemoteId=0x01A2B3C4\r\n[Device1]\r\npresent=1\r\n[Device2]\r\npresent=1\r\n"
              "[Device3]\r\npresent=1\r\n");
    QComboBox* devices = main->ComboBoxDaliDevices;
    PickItem(devices, 0);
    const auto key = [devices](QEvent::Type type, ulong at, bool repeat) {
        QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        event.setTimestamp(at);
        QApplication::sendEvent(devices, &event);
    };
    OnceACommandIsOnAir([&] {
        key(QEvent::KeyPress, 1000, false);
        key(QEvent::KeyRelease, 1030, true);
        key(QEvent::KeyPress, 1030, true);
    });
    user::Click(main->Button5); // "All max"
    // After the wait: a pair taken for a real release and press, then the release.
    key(QEvent::KeyRelease, 1060, false);
    key(QEvent::KeyPress, 1060, false);
    key(QEvent::KeyRelease, 1090, false);
    Pump(100);
    EXPECT_EQ(devices->currentIndex(), 0);
    key(QEvent::KeyPress, 2000, false);
    key(QEvent::KeyRelease, 2050, false);
    EXPECT_EQ(devices->currentIndex(), 1);
    EXPECT_EQ(beeps, 1);
}

// A key held through the wait that ends with a box, or held as a box opens:
// its auto-repeats, flagged or as X's release-and-press pairs with one
// timestamp, do not answer the box, nor does its release; a press made after
// the box opened does.
struct HeldKey {
    const char* name;
    Qt::Key key;
    bool pressedInWait;
    bool xPairs;
};

void PrintTo(const HeldKey& held, std::ostream* out)
{
    *out << held.name;
}

class HeldKeys : public WaitInput, public ::testing::WithParamInterface<HeldKey> {};

TEST_P(HeldKeys, OnlyAPressMadeAfterTheBoxOpenedAnswersIt)
{
    const HeldKey& held = GetParam();
    StartWithAChoiceThatEndsInABox();
    platform::QtDialogs real;
    dialogs.shownBy = &real;
    const auto key = [&](QWidget* to, QEvent::Type type, ulong at, bool repeat) {
        QKeyEvent event(type, held.key, Qt::NoModifier, QString(), repeat);
        event.setTimestamp(at);
        QApplication::sendEvent(to, &event);
    };
    bool openThroughTheHold = false;
    bool answered = false;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    dialogs.whileBoxOpen = [&] {
        giveUp.start(3000);
        QTimer::singleShot(50, main, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QWidget* to = box->focusWidget() ? box->focusWidget() : box;
            for (ulong at = 1500; at < 1650; at += 30) {
                key(to, QEvent::KeyRelease, at, !held.xPairs);
                key(to, QEvent::KeyPress, at, !held.xPairs);
            }
            key(to, QEvent::KeyRelease, 1700, false);
            openThroughTheHold = box->isVisible();
            key(to, QEvent::KeyPress, 2000, false);
            answered = !box->isVisible();
            key(to, QEvent::KeyRelease, 2050, false);
        });
    };
    QWidget* focus = main->ComboBoxDaliDevices;
    if (held.pressedInWait) {
        OnceACommandIsOnAir([&] { key(focus, QEvent::KeyPress, 1000, false); });
        PickItem(main->ComboBoxDaliDevices, main->ComboBoxDaliDevices->findText("5"));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>({"error doppelte Group"}));
    } else {
        key(focus, QEvent::KeyPress, 1000, false);
        platform::App().ShowMessage("held");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>({"held"}));
    }
    EXPECT_TRUE(openThroughTheHold);
    EXPECT_TRUE(answered);
    EXPECT_EQ(beeps, held.pressedInWait ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(WaitInput, HeldKeys,
                         ::testing::Values(HeldKey{"ReturnInTheWait", Qt::Key_Return, true, false},
                                           HeldKey{"EscapeInTheWaitAsXPairs", Qt::Key_Escape, true, true},
                                           HeldKey{"ReturnBeforeABox", Qt::Key_Return, false, false}),
                         [](const ::testing::TestParamInfo<HeldKey>& info) { return info.param.name; });

// A screen reader's "show menu" on the menu bar's titles during a wait: only
// Programm's menu opens, the others stay shut in the wait and after it, with
// the wait's one beep. Outside a wait they open.
TEST_F(WaitInput, OnlyProgrammsMenuOpensByAccessibilityDuringAWait)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 300; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    QMenuBar* bar = main->menuBar();
    QMenu* const others[] = {main->Communication1, main->System1, main->EnOceanUSBinterface1, main->Help1};
    std::vector<std::string> openInWait;
    bool programmOpened = false;
    OnceACommandIsOnAir([&] {
        for (QMenu* menu : others) {
            user::ShowMenuAccessibly(bar, menu);
            Pump(20);
            if (menu->isVisible()) openInWait.push_back(menu->title().toStdString());
        }
        user::ShowMenuAccessibly(bar, main->Programm1);
        programmOpened = main->Programm1->isVisible();
        main->Programm1->hide();
    });
    user::Click(main->Button5); // "All max"
    Pump(100);
    EXPECT_EQ(openInWait, std::vector<std::string>());
    EXPECT_TRUE(programmOpened);
    for (QMenu* menu : others)
        EXPECT_FALSE(menu->isVisible()) << menu->title().toStdString() << " after the wait";
    EXPECT_EQ(Commands(ForwardFrames()), Frames({0xFF05}));
    EXPECT_EQ(beeps, 1);

    user::ShowMenuAccessibly(bar, main->System1);
    EXPECT_TRUE(main->System1->isVisible());
    main->System1->hide();
}

// Alt reaches the menu bar during a wait, and its keys reach Programm > Close,
// which ends the wait; other keys stay ignored.
TEST_F(WaitInput, AltAndTheKeysToCloseActDuringAWait)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 300; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    main->EditMaxLevel->setText("200");
    QApplication::setActiveWindow(main);
    bool menuOpened = false;
    bool closedInWait = false;
    OnceACommandIsOnAir([&] {
        user::Type(main->EditMaxLevel, QStringLiteral("7"));
        // Keys go where the window system sends them: to the focus.
        const auto focus = [] { return QApplication::focusWidget(); };
        QTest::keyPress(focus(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(focus(), Qt::Key_Alt);
        QTest::keyClick(focus(), Qt::Key_Down);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menuOpened = menu == main->Programm1;
        if (menu) QTest::keyClick(menu, Qt::Key_Return);
        closedInWait = platform::App().Terminated();
    });
    user::Click(main->Button5); // "All max"
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(closedInWait);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->EditMaxLevel->text(), "200");
    EXPECT_EQ(beeps, 1);
}

// A box that waits for the user inside a long run shows the arrow cursor;
// the busy cursor comes back when it closes.
TEST_F(WaitInput, BoxesInALongRunShowTheArrowCursor)
{
    StartAndConnect();
    const auto cursor = [] {
        const QCursor* shown = QGuiApplication::overrideCursor();
        return shown ? shown->shape() : Qt::ArrowCursor;
    };
    std::vector<Qt::CursorShape> overBoxes;
    dialogs.whileBoxOpen = [&] { overBoxes.push_back(cursor()); };
    dialogs.answers = {platform::MsgResult::Yes};
    main->ResetEnOceanconfiguration1->trigger(); // question, then "no Remote selected"
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(overBoxes, std::vector<Qt::CursorShape>(2, Qt::ArrowCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    platform::Application& app = platform::App();
    const platform::Application::LongRun run(app);
    EXPECT_EQ(cursor(), Qt::BusyCursor);
    app.ShowMessage("between steps");
    EXPECT_EQ(overBoxes.back(), Qt::ArrowCursor);
    EXPECT_EQ(cursor(), Qt::BusyCursor);
}

} // namespace
