/*
 * Tests how received ESP3 packets are classified: stick responses (version answer, base-ID write
 * results, plain acknowledgements) and radio telegrams (controller answers, other controller
 * traffic, announcements, push buttons), plus the list updates that announcements and buttons
 * produce. Each packet comes from the esp3test builders and goes through the same path as live
 * input: it is stored in an RxRing, located with NextPacket, and handed to ClassifyStickResponse
 * or ClassifyRadioTelegram. The own ID and the selected controller are passed in on every call.
 * Most cases sit in tables, and each case's name is printed when it fails.
 */
#include "Esp3TestPackets.h"
#include "link/PacketDecoder.h"
#include "link/RadioTelegram.h"
#include "link/StickResponse.h"

#include <gtest/gtest.h>

using namespace enocean;
using namespace esp3test;

namespace {

// The stick's own ID, used as the default destination that answers must be sent to.
constexpr uint32_t OwnId = 0x0184A23F;
// The selected controller: only telegrams from this sender count as answers.
constexpr uint32_t Selected = 0x01A2B3C4;

// Puts the packet behind some already consumed bytes so that it wraps the ring's end.
struct Received {
    RxRing ring;
    PacketInfo info;

    explicit Received(const std::vector<uint8_t>& packet)
    {
        // Puts 240 bytes in and consumes them all, so the ring is empty but its positions have
        // moved on and the packet is stored from there.
        for (int i = 0; i < 240; ++i)
            ring.RxPut(0);
        ring.RxConsume(240);
        Fill(ring, packet);
        auto found = NextPacket(ring);
        // When no packet is found, info keeps its default value and the classifier still runs on
        // it, so the failure shows up here first.
        EXPECT_TRUE(found.has_value());
        if (found) info = *found;
    }
};

// pending says whether a base-ID write is waiting for its result; ownId 0 stands for an own ID not
// yet learned.
StickResponse Response(const std::vector<uint8_t>& packet, uint32_t ownId, bool pending)
{
    Received rx(packet);
    return ClassifyStickResponse(rx.ring, rx.info, ownId, pending);
}

// Defaults to the usual own ID and selected controller; the test for sender 0 passes selected as
// 0.
RadioTelegram Telegram(const std::vector<uint8_t>& packet, uint32_t ownId = OwnId,
                       uint32_t selected = Selected)
{
    Received rx(packet);
    return ClassifyRadioTelegram(rx.ring, rx.info, ownId, selected);
}

} // namespace

TEST(StickResponse, Cases)
{
    // With no own ID known yet, the version answer is taken and its chip ID is printed as eight
    // uppercase hex digits.
    const auto version = Response(VersionAnswer(0x0184A23F), 0, false);
    EXPECT_EQ(version.kind, ResponseKind::VersionAnswer);
    EXPECT_EQ(version.chipId, 0x0184A23Fu);
    EXPECT_EQ(version.text, "Own ID 0x0184A23F");

    const struct {
        const char* name;
        std::vector<uint8_t> packet;
        uint32_t ownId;
        bool pending;
        ResponseKind kind;
        std::string text;
    } cases[] = {
        {"version answer with an error code", VersionAnswer(0x0184A23F, 0x02), 0, false,
         ResponseKind::Ignored, ""},
        {"second version answer", VersionAnswer(0x0184A23F), OwnId, false, ResponseKind::Ignored, ""},
        {"version answer while a change is pending", VersionAnswer(7), 0, true, ResponseKind::VersionAnswer,
         "Own ID 0x00000007"},
        {"base-ID result", OneByteResponse(0x91), OwnId, true, ResponseKind::BaseIdResult,
         "BaseID was changed 10 times, no more changes are allowed"},
        {"base-ID write before the own ID is known", OneByteResponse(0x91), 0, true, ResponseKind::Ok, "ok"},
        {"acknowledgement with an error code", OneByteResponse(0x01), OwnId, false, ResponseKind::Ok, "ok"},
        {"response of another length", Packet(2, {0x00, 0x01}), OwnId, true, ResponseKind::Ignored, ""},
        {"response with optional data", Packet(2, {0x00}, {0x01}), OwnId, false, ResponseKind::Ignored, ""},
        {"not a response", Packet(5, {0x03}), 0, false, ResponseKind::Ignored, ""},
    };
    // Only kind and text are compared; the fields of a version answer are checked above.
    for (const auto& c : cases) {
        const auto response = Response(c.packet, c.ownId, c.pending);
        EXPECT_EQ(response.kind, c.kind) << c.name;
        EXPECT_EQ(response.text, c.text) << c.name;
    }
}

TEST(StickResponse, BaseIdResultTexts)
{
    // Codes that have no entry of their own, such as 0x92 and 0xFF, fall back to "Error".
    const std::pair<uint8_t, const char*> texts[] = {
        {0x00, "Changed"},
        {0x01, "Error"},
        {0x02, "Not supported"},
        {0x82, "The write/erase/verify process failed, the flash page seems to be corrupted"},
        {0x90, "ID out of range"},
        {0x91, "BaseID was changed 10 times, no more changes are allowed"},
        {0x92, "Error"},
        {0xFF, "Error"},
    };
    for (const auto& [rc, text] : texts) {
        EXPECT_EQ(BaseIdResultText(rc), text) << int(rc);
        // The raw return code is kept on the response alongside its text.
        EXPECT_EQ(Response(OneByteResponse(rc), OwnId, true).returnCode, rc);
    }
}

TEST(RadioTelegram, AnswerFromTheSelectedController)
{
    const auto payload = SealedPayload({0x00, 0x30, 0x00, 0xA3, 0xFF, 0x00, 0x01, 0xFE});
    const auto answer = Telegram(ControllerTelegram(payload, Selected, OwnId, 74));
    EXPECT_EQ(answer.kind, TelegramKind::Answer);
    EXPECT_TRUE(answer.answerCrcOk);
    EXPECT_EQ(std::vector<uint8_t>(answer.answer.begin(), answer.answer.end()), payload);
    // The signal value 74 passed in turns into 26, matching SignalBarPosition's 100 minus signal.
    EXPECT_EQ(answer.controllerSignal, 26);
    EXPECT_FALSE(answer.buttonSignal.has_value());

    auto broken = payload;
    // Flips the ninth byte, the one past the eight given to SealedPayload, so the answer no longer
    // checks out.
    broken[8] ^= 0x01;
    const auto wrongCrc = Telegram(ControllerTelegram(broken, Selected, OwnId));
    EXPECT_EQ(wrongCrc.kind, TelegramKind::Answer);
    EXPECT_FALSE(wrongCrc.answerCrcOk);
    EXPECT_EQ(std::vector<uint8_t>(wrongCrc.answer.begin(), wrongCrc.answer.end()), broken)
        << "the copy is kept whatever its CRC";

    // With no controller selected only sender 0 can answer.
    EXPECT_EQ(Telegram(ControllerTelegram(payload, 0, OwnId), OwnId, 0).kind, TelegramKind::Answer);
}

TEST(RadioTelegram, ControllerTelegramsThatAreNoAnswer)
{
    const auto payload = SealedPayload({0x00, 0x30});
    const struct {
        const char* name;
        std::vector<uint8_t> packet;
        TelegramKind kind;
    } cases[] = {
        {"another controller", ControllerTelegram(payload, 0x01A2B3C5, OwnId), TelegramKind::Controller},
        {"to another ID", ControllerTelegram(payload, Selected, OwnId + 1), TelegramKind::Controller},
        {"payload type other than 0", ControllerTelegram(SealedPayload({0x02}), Selected, OwnId),
         TelegramKind::Controller},
        {"announcement 06 05", ControllerTelegram({0x06, 0x05}, 0x0A0B0C0D, 0xFFFFFFFF),
         TelegramKind::Controller},
        {"announcement to one ID", ControllerTelegram({0x06, 0x06}, 0x0A0B0C0D, OwnId),
         TelegramKind::Controller},
        {"0xD1 of another length",
         Packet(1, {0xD1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                {1, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0}),
         TelegramKind::Ignored},
        {"another RORG", Packet(1, {0xA5, 1, 2, 3, 4, 0, 0, 0, 1, 0}, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0}),
         TelegramKind::Ignored},
    };
    for (const auto& c : cases) {
        const auto telegram = Telegram(c.packet);
        EXPECT_EQ(telegram.kind, c.kind) << c.name;
        // Every telegram classed as Controller carries a controller signal, and every ignored one
        // lacks it.
        EXPECT_EQ(telegram.controllerSignal.has_value(), c.kind != TelegramKind::Ignored) << c.name;
    }
}

TEST(RadioTelegram, AnnouncementsFillTheControllerList)
{
    // The CRC of an announcement is not looked at.
    const auto telegram =
        Telegram(ControllerTelegram({0x06, 0x06, 1, 2, 3, 4, 5, 6, 0x77}, 0x0A0B0C0D, 0xFFFFFFFF));
    // Only 06 06 sent to FFFFFFFF counts as an announcement; 06 05, or 06 06 sent to a single ID,
    // stays a plain controller telegram.
    ASSERT_EQ(telegram.kind, TelegramKind::Announcement);
    EXPECT_EQ(telegram.idText, "0x0A0B0C0D");

    KnownIdIndex lines;
    lines.Assign({"0x11111111"});
    ListUpdate first = AnnouncementListUpdate(lines, telegram.idText);
    EXPECT_TRUE(first.append);
    EXPECT_EQ(first.text, "0x0A0B0C0D");
    EXPECT_EQ(first.selectIndex, -1) << "a new controller is not selected";

    lines.Append(first.text);
    ListUpdate second = AnnouncementListUpdate(lines, telegram.idText);
    EXPECT_FALSE(second.append);
    // The appended line now sits at index 1, so the same announcement selects it and adds nothing.
    EXPECT_EQ(second.selectIndex, 1);
    EXPECT_EQ(second.replaceIndex, -1);

    // The comparison is exact, and the first of equal lines wins.
    lines.Assign({"0x0a0b0c0d", "0x0A0B0C0D ", "0x01", "0x0A0B0C0D", "0x0A0B0C0D"});
    // Index 0 differs in case and index 1 has a trailing space, so the first exact match is index
    // 3, ahead of the duplicate at 4.
    EXPECT_EQ(AnnouncementListUpdate(lines, "0x0A0B0C0D").selectIndex, 3);
    // A text that is only a prefix of stored lines does not match them.
    EXPECT_TRUE(AnnouncementListUpdate(lines, "0x0A0B0C0").append);
    // Lines held by the caller follow the same rules.
    EXPECT_EQ(AnnouncementListUpdate(std::vector<std::string>{"0x0a0b0c0d", "0x0A0B0C0D"}, "0x0A0B0C0D")
                  .selectIndex,
              1);
    // "0x0029A1B" is one digit short, so the match is the line at 1; its key differs from the
    // press, so that line is replaced.
    EXPECT_EQ(ButtonListUpdate(std::vector<std::string>{"0x0029A1B", "0x0029A1B2 - Key 1"},
                               Telegram(PushButtonTelegram(0x30, 0x0029A1B2)))
                  .replaceIndex,
              1);
}

TEST(RadioTelegram, PushButtons)
{
    const auto press = Telegram(PushButtonTelegram(0x30, 0x0029A1B2, 0));
    ASSERT_EQ(press.kind, TelegramKind::PushButton);
    EXPECT_EQ(press.buttonSignal, 100);
    EXPECT_FALSE(press.controllerSignal.has_value());
    EXPECT_EQ(press.keyText, "2");
    EXPECT_EQ(press.buttonLine, "0x0029A1B2 - Key 2");
    EXPECT_EQ(press.debugLine, "tester 0x0029A1B2 Taste 0x30");

    // Built with ButtonIdTextLength, so button lines are matched on their leading ID text and not
    // on the key suffix.
    KnownIdIndex lines(ButtonIdTextLength);
    lines.Assign({"0x12345678 - Key 1", "0x0029A1B", "0x0029A1B3 - Key 2"});
    ListUpdate update = ButtonListUpdate(lines, press);
    EXPECT_TRUE(update.append);
    EXPECT_EQ(update.selectIndex, -1);
    // The new line lands at index 3; the bare ID line appended next, at 4, also matches but loses
    // to the earlier one.
    lines.Append(update.text);
    // A line written by other code that starts with the ID text counts, after the first.
    lines.Append("0x0029A1B2");

    const auto release = Telegram(PushButtonTelegram(0x00, 0x0029A1B2));
    EXPECT_EQ(release.debugLine, "tester 0x0029A1B2 Taste 0x00");
    update = ButtonListUpdate(lines, release);
    EXPECT_FALSE(update.append);
    EXPECT_EQ(update.selectIndex, 3);
    EXPECT_EQ(update.replaceIndex, -1) << "a release keeps the line";

    // Rocker 0x70 is key 4, unlike the key 2 stored at index 3, so that line is both selected and
    // rewritten.
    update = ButtonListUpdate(lines, Telegram(PushButtonTelegram(0x70, 0x0029A1B2)));
    EXPECT_EQ(update.selectIndex, 3);
    EXPECT_EQ(update.replaceIndex, 3);
    EXPECT_EQ(update.text, "0x0029A1B2 - Key 4");

    // A release from a button not yet known adds a line with "??".
    update = ButtonListUpdate(lines, Telegram(PushButtonTelegram(0x00, 0x00000042)));
    EXPECT_TRUE(update.append);
    EXPECT_EQ(update.text, "0x00000042 - Key ??");

    // A push-button telegram of another length is ignored.
    EXPECT_EQ(
        Telegram(Packet(1, {0xF6, 0x30, 0, 0, 0, 1, 0x30, 0}, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0})).kind,
        TelegramKind::Ignored);
}

TEST(RadioTelegram, KeysAndSignalBars)
{
    const std::pair<uint8_t, const char*> keys[] = {{0x10, "1"}, {0x15, "1"},  {0x30, "2"},  {0x50, "3"},
                                                    {0x70, "4"}, {0x00, "??"}, {0x90, "??"}, {0x20, "??"}};
    for (const auto& [rocker, text] : keys)
        EXPECT_EQ(RockerKeyText(rocker), text) << int(rocker);

    // The position is 100 minus the signal, floored at 0: 74 gives 26, and 101 or more gives 0.
    const std::pair<uint8_t, int> bars[] = {{0, 100}, {74, 26}, {100, 0}, {101, 0}, {200, 0}, {255, 0}};
    for (const auto& [signal, position] : bars)
        EXPECT_EQ(SignalBarPosition(signal), position) << int(signal);
}
