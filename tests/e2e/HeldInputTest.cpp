// Input made while the bus is busy, through the window system's queue: it
// reaches the window after the running handler, in the order made, and acts
// on what the window then shows; a long run takes none but its stop and Close.

#include "QueuedInput.h"
#include "SimFixture.h"

#include "sim/Controller.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

using Frames = std::vector<uint32_t>;

constexpr uint32_t OtherControllerId = 0x01A2B3C5;

class HeldInput : public SimTest {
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

    static int Row(QListWidget* list, const char* text)
    {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().startsWith(QLatin1String(text))) return row;
        return -1;
    }
};

// The controller and push-button clicked while a command waits are the ones
// chosen, though their neighbours announce themselves meanwhile and the
// receive handler selects those; the next command goes to the controller
// clicked.
TEST_F(HeldInput, TheControllerAndButtonClickedDuringAWaitAreChosenAndGetTheNextCommand)
{
    installation.With([](sim::Model& model) {
        model.AddController(OtherControllerId);
        model.faults.answerDelayMs = 80;
    });
    StartAndConnect();
    for (uint32_t id : {ControllerId, OtherControllerId})
        installation.Announce(id);
    installation.InjectButton(0x00111111, 0x30, 60);
    installation.InjectButton(0x00222222, 0x30, 60);
    QListWidget* remotes = main->ListBoxKnownRemotes;
    QListWidget* buttons = main->ListBoxKnownButtons;
    ASSERT_TRUE(PumpUntil([&] { return remotes->count() == 2 && buttons->count() == 2; }, 3000));
    queued::ClickRow(remotes, Row(remotes, "0x01A2B3C4"));
    ASSERT_TRUE(PumpUntil([&] { return main->EditCurrentRemoteId->text() == "0x01A2B3C4"; }, 2000));

    OnceACommandIsOnAir([&] {
        queued::ClickRow(remotes, Row(remotes, "0x01A2B3C5"));
        queued::ClickRow(buttons, Row(buttons, "0x00222222"));
        queued::Click(main->Button5); // "All max"
        // Heard meanwhile: the receive handler selects their rows from code.
        installation.Announce(ControllerId);
        installation.InjectButton(0x00111111, 0x30, 60);
    });
    queued::Click(main->Button4); // "All off"
    ASSERT_TRUE(PumpUntil([&] { return !FramesOf(OtherControllerId).empty(); }, 5000));
    Pump(300);
    EXPECT_EQ(FramesOf(ControllerId), Frames({0xFF00}));
    EXPECT_EQ(FramesOf(OtherControllerId), Frames({0xFF05}));
    EXPECT_EQ(main->EditCurrentRemoteId->text(), "0x01A2B3C5");
    EXPECT_EQ(main->EditCurrentButtonId->text(), "0x00222222");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A double-click on the transfer's tool button writes the configuration once.
TEST_F(HeldInput, ADoubleClickOnTheTransferWritesOnce)
{
    installation.With([](sim::Model& model) {
        model.FindController(ControllerId)->bus.AddGear(0);
        model.faults.answerDelayMs = 20;
    });
    StartAndConnect();
    LoadModel("[System]\r\nRemoteId=0x01A2B3C4\r\n[Device0]\r\npresent=1\r\nGroup=3\r\nMaxLevel=250\r\n");
    const auto runTransfer = [&](bool twice) {
        ForgetForwardFrames();
        if (twice)
            queued::DoubleClick(main->ToolButton6);
        else
            queued::Click(main->ToolButton6);
        EXPECT_TRUE(PumpUntil([&] { return !ForwardFrames().empty(); }, 3000));
        EXPECT_TRUE(PumpUntil([&] { return main->ToolButton6->isEnabled() && !queued::Pending(); }, 10000));
        Pump(300);
        return ForwardFrames();
    };
    const Frames once = runTransfer(false);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(runTransfer(true), once);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A dialog opened while a command waits (a port's error box, say) runs its
// own event loop: it takes the user's input, or nobody could close it.
TEST_F(HeldInput, ADialogOpenedDuringAWaitTakesItsInput)
{
    installation.With([](sim::Model& model) { model.faults.answerDelayMs = 80; });
    StartAndConnect();
    main->EditCurrentRemoteId->setText("0x01A2B3C4");
    int result = -1;
    OnceACommandIsOnAir([&] {
        QDialog dialog(main);
        QTimer::singleShot(50, &dialog, [&] { queued::Key(&dialog, Qt::Key_Escape); });
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(42); }); // the key never came
        result = dialog.exec();
    });
    queued::Click(main->Button4); // "All off"
    ASSERT_TRUE(PumpUntil([&] { return result != -1; }, 5000));
    EXPECT_EQ(result, QDialog::Rejected);
}

} // namespace
