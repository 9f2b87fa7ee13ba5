/*
 * Sets up a simulated installation with one controller and a stick whose device path is the
 * simulator's port, then starts the tool, opens that port and waits for the connect to finish. The
 * remaining helpers read what the program sent out of the model, each inside installation.With.
 * TearDown fails the test if any controller rejected something.
 */
#include "SimFixture.h"

#include "link/PortScan.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    // Each int is cut to its low byte, so 0x1FF becomes 0xFF.
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

void SimTest::SetUp()
{
    ToolTest::SetUp();
    ASSERT_TRUE(installation.Start()) << installation.Error();
    installation.With([](sim::Model& model) { model.AddController(ControllerId); });
    platform::DeviceProperties stick;
    stick.hardwareId = std::string(enocean::StickHardwareId);
    stick.friendlyName = "USB Serial Port (COM42)";
    stick.className = "Ports";
    stick.devicePath = installation.PortPath();
    ports = {stick};
    // The stick's port name maps to the simulator's path, so opening it in the tool reaches the
    // simulated stick.
    comPaths[StickPort] = installation.PortPath();
}

void SimTest::TearDown()
{
    installation.With([](sim::Model& model) {
        for (const sim::Controller& controller : model.controllers)
            EXPECT_TRUE(controller.rejected.empty()) << "controller " << std::hex << controller.id;
    });
    ToolTest::TearDown();
}

void SimTest::StartAndOpen()
{
    StartTool();
    ASSERT_EQ(main->ComboBoxComPort->currentText(), "COM42");
    main->ToolButton1->click();
    ASSERT_TRUE(main->PortOpen());
}

void SimTest::StartAndConnect()
{
    StartAndOpen();
    // A nonzero own id shows the connect's exchange has come back; the wait gives up after 3000
    // ms.
    ASSERT_TRUE(PumpUntil([&] { return main->OwnId() != 0; }, 3000));
}

void SimTest::AnswerChangeIdDialog(const QString& typed, bool change)
{
    // The zero-delay timer fires only once events are pumped, so this must be called before the
    // action that opens the dialog.
    QTimer::singleShot(0, changeId, [this, typed, change] {
        changeId->Edit1->setText(typed);
        (change ? changeId->Button2 : changeId->Button1)->click();
    });
}

std::vector<std::vector<uint8_t>> SimTest::FramesFromProgram()
{
    return installation.With([](sim::Model& model) {
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& packet : model.stick.received) frames.push_back(sim::EncodeEsp3(packet));
        return frames;
    });
}

size_t SimTest::PacketsFromProgram()
{
    return installation.With([](sim::Model& model) { return model.stick.received.size(); });
}

std::vector<uint32_t> SimTest::ForwardFrames()
{
    return installation.With([](sim::Model& model) {
        std::vector<uint32_t> frames;
        for (const sim::Payload& p : model.FindController(ControllerId)->commands)
            if (const auto frame = sim::ForwardFrameOf(p)) frames.push_back(*frame);
        return frames;
    });
}

void SimTest::ForgetForwardFrames()
{
    installation.With([](sim::Model& model) { model.FindController(ControllerId)->commands.clear(); });
}

void SimTest::OnceACommandIsOnAir(std::function<void()> action)
{
    // Earlier frames are cleared first, so only a command sent after this call triggers the
    // action.
    ForgetForwardFrames();
    auto* poll = new QTimer(main);
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, main, [this, poll, action] {
        if (ForwardFrames().empty()) return;
        poll->stop();
        // The timer stops and deletes itself before the action, so the action runs once.
        poll->deleteLater();
        action();
    });
    poll->start();
}
