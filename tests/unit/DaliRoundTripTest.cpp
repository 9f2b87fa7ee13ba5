// Commands built from the catalogue, carried by the DALI command payload to a
// simulated controller and its bus, and the controller's answer judged as the
// sender judges it.
#include "dali/DaliFrame.h"
#include "dali/ResetSequence.h"

#include "platform/core/Resources.h"
#include "sim/Controller.h"

#include "ProgramCatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture with one simulated controller and a clock that each send moves forward by 200 and each
// reset step by its pause.
class DaliRoundTrip : public ::testing::Test {
  protected:

    // Builds, sends and judges one command; the record comes back as a caller sees it.
    dali::DaliSendFrame Send(const char* cmd, int32_t data, char mode, int32_t addr)
    {
        // The command is looked up in the catalogue by name; a build error fails the test but the
        // frame is still sent.
        const dali::DaliFrameBuild b = dali::BuildDaliFrame(ProgramCatalogue(), cmd, data, mode, addr);
        EXPECT_FALSE(b.error) << cmd;
        dali::DaliSendFrame frame = b.frame;
        // The same payload is passed to the judge later, so the answer is checked against exactly
        // what went out.
        const dali::RadioPayload payload = dali::DaliCommandMessage(frame);
        // Each send arrives at a strictly later time than the one before, so the controller never
        // sees two commands at the same moment.
        now_ += 200;
        const auto answer = controller_.Receive(sim::Payload(payload), now_);
        EXPECT_TRUE(answer) << cmd;
        if (answer) {
            // TakeDaliAnswer writes into the returned frame, so the AnswerStatus and AnswerValue
            // the tests read come from here.
            EXPECT_TRUE(dali::TakeDaliAnswer(frame, dali::JudgeDaliAnswer(*answer, frame, payload))) << cmd;
        }
        return frame;
    }

    void Play(std::span<const dali::DaliResetStep> steps)
    {
        for (const dali::DaliResetStep& s : steps) {
            // Every step goes out with the fixed reset mode and address, whatever the step's
            // command is.
            Send(s.cmd, s.data, dali::DaliResetMode, dali::DaliResetAddr);
            now_ += static_cast<double>(s.pauseAfter.count());
        }
    }

    sim::Controller controller_{0x01020304};
    double now_ = 0;
};

TEST_F(DaliRoundTrip, QueriesReachTheAddressedDeviceOnly)
{
    controller_.bus.AddGear(3);
    // Only address 3 has gear; 4 and 63 are empty, so the same query gets no answer there.
    const dali::DaliSendFrame present = Send("QControlGear", -1, 's', 3);
    EXPECT_EQ(present.AnswerStatus, sim::kBackwardFrame);
    EXPECT_EQ(present.AnswerValue, 0xFF);
    EXPECT_EQ(Send("QControlGear", -1, 's', 4).AnswerStatus, sim::kNoAnswer);
    EXPECT_EQ(Send("QControlGear", -1, 's', 63).AnswerStatus, sim::kNoAnswer);

    // A command that expects no answer leaves status and value at 0.
    const dali::DaliSendFrame level = Send("DAPC", 100, 's', 3);
    EXPECT_EQ(level.AnswerStatus, 0);
    EXPECT_EQ(level.AnswerValue, 0);
    const dali::DaliSendFrame actual = Send("QActualLevel", -1, 's', 3);
    EXPECT_EQ(actual.AnswerStatus, sim::kBackwardFrame);
    // The level set by DAPC above is read back as the actual level.
    EXPECT_EQ(actual.AnswerValue, 100);
}

TEST_F(DaliRoundTrip, SendTwiceCommandsAndDataReachTheBus)
{
    sim::DaliUnit& gear = controller_.bus.AddGear(9);
    Send("AddTGroup", 2, 's', 9);
    Send("AddTGroup", 15, 'b', 0);
    // Group 2 is added through short address 9 and group 15 through a broadcast: the mask is
    // 0x0004 | 0x8000 = 0x8004, read back as low byte 0x04 and high byte 0x80.
    EXPECT_EQ(gear.groups, (1u << 2) | (1u << 15));
    EXPECT_EQ(Send("QGroups0_7", -1, 's', 9).AnswerValue, 0x04);
    EXPECT_EQ(Send("QGroups8_15", -1, 's', 9).AnswerValue, 0x80);

    // Addressing group 2 reaches gear 9 only because of the group it joined above.
    Send("DAPC", 77, 'g', 2);
    EXPECT_EQ(gear.actualLevel, 77);
    Send("SetDTR", 40, 'b', 0);
    Send("StDTRScene", 6, 's', 9);
    // The broadcast DTR value 40 is stored as scene 6 on unit 9 and then queried back.
    const dali::DaliSendFrame scene = Send("QSceneLevel", 6, 's', 9);
    EXPECT_EQ(scene.AnswerStatus, sim::kBackwardFrame);
    EXPECT_EQ(scene.AnswerValue, 40);
}

TEST_F(DaliRoundTrip, ResetSequencesDeleteEveryShortAddress)
{
    sim::DaliUnit& a = controller_.bus.AddGear(1);
    sim::DaliUnit& b = controller_.bus.AddGear(20);
    sim::DaliUnit& s = controller_.bus.AddSensor(5, 0x123456, 1);
    EXPECT_EQ(Send("CQBallast", -1, 's', 5).AnswerStatus, sim::kBackwardFrame);

    // After the device reset the two gear units no longer answer at their old addresses.
    Play(dali::DaliDeviceResetSequence());
    EXPECT_EQ(a.shortAddress, sim::kNoShortAddress);
    EXPECT_EQ(b.shortAddress, sim::kNoShortAddress);
    EXPECT_EQ(s.shortAddress, 5); // sensors hear only the 24-bit commands

    Play(dali::DaliSensorResetSequence());
    EXPECT_EQ(s.shortAddress, sim::kNoShortAddress);
    // Once the sensor sequence has run, address 5 gives no answer either.
    EXPECT_EQ(Send("CQBallast", -1, 's', 5).AnswerStatus, sim::kNoAnswer);
    EXPECT_EQ(Send("QControlGear", -1, 's', 1).AnswerStatus, sim::kNoAnswer);
}

} // namespace
