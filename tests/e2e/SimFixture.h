#pragma once
// The tool started against a simulated installation on a pseudo-terminal,
// listed as the stick's port COM42.

#include "Fixture.h"

#include "sim/Esp3.h"
#include "sim/Installation.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SimTest : public ToolTest {
protected:
    static constexpr int StickPort = 42;
    static constexpr uint32_t ControllerId = 0x01A2B3C4;

    void SetUp() override;
    // Every test expects the controllers to have rejected no configuration message.
    void TearDown() override;

    // Starts the tool and opens COM42 with the tool button.
    void StartAndOpen();
    // ... and waits for the stick's ID in status panel 1.
    void StartAndConnect();

    // When the change-ID dialog opens: type the ID, then "change id" or
    // "exit without change".
    void AnswerChangeIdDialog(const QString& typed, bool change);

    // Every packet the stick got from the program, as whole frames.
    std::vector<std::vector<uint8_t>> FramesFromProgram();
    size_t PacketsFromProgram();

    // The forward frames the controller took, in order, one per command
    // message (a repeated attempt appears again); and forgetting them.
    std::vector<uint32_t> ForwardFrames();
    void ForgetForwardFrames();

    // Forgets the forward frames, then runs the action from the event loop
    // once the controller has taken a command: the handler that sent it is
    // then waiting for the answer.
    void OnceACommandIsOnAir(std::function<void()> action);

    sim::Installation installation;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values);
