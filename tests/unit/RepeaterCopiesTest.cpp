/*
 * Checks two steps of the radio link: that a classified telegram carries the repeater count and
 * the content, and that RepeaterCopies drops only a repeater's copy. A packet goes from the ESP3
 * test builders into a receive ring, is found by NextPacket and classified; the copy tests feed
 * IsCopy directly with sender, content, count and time. Each case starts a fresh RepeaterCopies so
 * no earlier telegram counts as an original.
 */
#include "Esp3TestPackets.h"
#include "link/PacketDecoder.h"
#include "link/RadioTelegram.h"
#include "link/RepeaterCopies.h"

#include <gtest/gtest.h>

using namespace enocean;
using namespace esp3test;
using namespace std::chrono_literals;

namespace {

// Runs one packet through the real receive path. When no packet is found the failure is recorded
// and an empty telegram is returned, so the expectations after it fail instead of reading an
// absent value.
RadioTelegram Classify(const std::vector<uint8_t>& packet)
{
    RxRing ring;
    Fill(ring, packet);
    const auto found = NextPacket(ring);
    EXPECT_TRUE(found.has_value());
    return found ? ClassifyRadioTelegram(ring, *found, 0x0184A23F, 0x01A2B3C4) : RadioTelegram{};
}

} // namespace

// The status byte after the sender ID counts the repeaters in its low four
// bits; its high bits (a push-button's T21 and NU) are no part of the count.
TEST(RepeaterCopies, TheCountAndTheContentAreReadFromTheTelegram)
{
    const auto payload = SealedPayload({0x00, 0x30, 0x00, 0xA3, 0xFF, 0x00, 0x01, 0xFE});
    // The status byte 0x02 has low nibble 2, so the count is 2.
    const RadioTelegram answer = Classify(ControllerTelegram(payload, 0x01A2B3C4, 0x0184A23F, 0x40, 0x02));
    EXPECT_EQ(answer.kind, TelegramKind::Answer);
    EXPECT_EQ(answer.repeaterCount, 2);
    // The content is a leading 0xD1 byte followed by the whole sealed payload: 10 = 1 + the
    // payload's size.
    ASSERT_EQ(answer.contentLength, 10);
    EXPECT_EQ(answer.content[0], 0xD1);
    EXPECT_EQ(std::vector<uint8_t>(answer.content.begin() + 1, answer.content.end()), payload);

    // Status 0x31 gives count 1: the high bits 0x30 are masked off. The content is two bytes, and
    // its second is the data byte 0x30.
    const RadioTelegram button = Classify(PushButtonTelegram(0x30, 0xFEDC0001, 0x40, 0x31));
    EXPECT_EQ(button.kind, TelegramKind::PushButton);
    EXPECT_EQ(button.repeaterCount, 1);
    ASSERT_EQ(button.contentLength, 2);
    EXPECT_EQ(button.content[1], 0x30);
}

// A run of telegrams (sender, first content byte, repeater count, time in ms)
// and whether each is dropped as a copy.
TEST(RepeaterCopies, OnlyACopyWithAHigherCountWithinTheWindowIsDropped)
{
    struct Heard {
        uint32_t sender;
        uint8_t content;
        uint8_t count;
        int atMs;
        bool copy;
    };
    const struct {
        const char* name;
        std::vector<Heard> run;
    } cases[] = {
        {"the repeater's copy of an answer", {{1, 0xA, 0, 0, false}, {1, 0xA, 1, 150, true}}},
        {"a second repeater's copy too", {{1, 0xA, 0, 0, false}, {1, 0xA, 1, 80, true}, {1, 0xA, 2, 160, true}}},
        {"a fresh answer equal to the last one, and its copy",
         {{1, 0xA, 0, 0, false}, {1, 0xA, 0, 40, false}, {1, 0xA, 1, 120, true}}},
        {"answers to other frames between an answer and its copy",
         {{1, 0xA, 0, 0, false}, {1, 0xB, 0, 30, false}, {1, 0xC, 0, 60, false}, {1, 0xA, 1, 100, true}}},
        {"only the repeater heard: every telegram is new",
         {{1, 0xA, 1, 0, false}, {1, 0xA, 1, 50, false}, {1, 0xA, 1, 100, false}}},
        {"the same content from another sender", {{1, 0xA, 0, 0, false}, {2, 0xA, 1, 80, false}}},
        {"a copy after the window is taken", {{1, 0xA, 0, 0, false}, {1, 0xA, 1, 501, false}}},
        {"an original is never a copy", {{1, 0xA, 1, 0, false}, {1, 0xA, 0, 10, false}}},
    };
    // Every time is an offset in milliseconds from one base, so the window edge lands exactly,
    // e.g. 501 ms falls just outside it.
    const auto start = RepeaterCopies::Clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepeaterCopies copies;
        for (std::size_t i = 0; i < c.run.size(); ++i) {
            const Heard& h = c.run[i];
            // Only the middle byte varies, so equal content means an equal h.content.
            const uint8_t content[] = {0xD1, h.content, 0x30};
            EXPECT_EQ(copies.IsCopy(h.sender, content, h.count, start + std::chrono::milliseconds(h.atMs)), h.copy)
                << "telegram " << i;
        }
    }
}
