/*
 * Tests the receive path of the ESP3 link: RxRing buffers bytes from the port, and the decoder
 * finds, checks and reports packets in the ring. DecodeStepOnRing is tested one step at a time:
 * Wait leaves bytes for more input, Dropped discards a bad start, and Packet leaves the found
 * packet in the ring. Receiver models one poll: it moves what fits from a port queue into the
 * ring, takes out every complete packet with NextPacket, and keeps their bytes. Packets come from
 * the Esp3TestPackets builders and must come out byte for byte after noise, corruption, splits
 * across polls, and bursts larger than the ring.
 */
#include "Esp3TestPackets.h"
#include "link/PacketDecoder.h"
#include "link/RxRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

using namespace enocean;
using namespace esp3test;

namespace {

// The receive path of one poll: the port hands over at most what the ring has
// room for, then every complete packet is taken out.
struct Receiver {
    // Shared by the port copy and the decoder; it stays between polls, so partial packets wait
    // here.
    RxRing ring;
    std::deque<uint8_t> driver; // bytes the port still holds
    // Every packet taken out, in arrival order, as raw bytes including header and CRCs.
    std::vector<std::vector<uint8_t>> packets;

    void Poll(std::size_t chunkLimit = 256)
    {
        // With an empty ring, a 348-byte port queue and the default limit of 256, take is 255, the
        // ring's free room.
        const std::size_t take = std::min({chunkLimit, driver.size(), static_cast<std::size_t>(ring.Free())});
        if (take == 0) return;
        for (std::size_t i = 0; i < take; ++i) {
            // take never exceeds Free(), so a refused byte means the ring's count is wrong; the
            // ASSERT returns from Poll.
            ASSERT_TRUE(ring.RxPut(driver.front()));
            driver.pop_front();
        }
        while (auto packet = NextPacket(ring)) {
            // Peeking past the unread bytes would read stale slots, so a packet longer than what
            // the ring holds fails here.
            ASSERT_LE(packet->length, ring.RxAvailable());
            std::vector<uint8_t> bytes(packet->length);
            for (int i = 0; i < packet->length; ++i)
                bytes[i] = ring.RxPeek(static_cast<uint8_t>(i));
            // NextPacket leaves the packet in the ring, so it is consumed only after its bytes are
            // copied.
            ring.RxConsume(packet->length);
            packets.push_back(bytes);
        }
    }

    // Bytes the ring cannot take stay queued in driver for later Poll calls.
    void Receive(const std::vector<uint8_t>& chunk, std::size_t chunkLimit = 256)
    {
        driver.insert(driver.end(), chunk.begin(), chunk.end());
        Poll(chunkLimit);
    }
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(RxRing, IndicesWrapAndUnreadBytesAreNeverOverwritten)
{
    RxRing ring;
    // Move the indices near the end so that reads and writes cross 255 -> 0.
    for (int i = 0; i < 250; ++i)
        ring.RxPut(0);
    // After 250 writes and reads both positions stand at 250, so the next ten writes cross the
    // wrap.
    ring.RxConsume(250);
    EXPECT_EQ(ring.RxAvailable(), 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(ring.RxPut(static_cast<uint8_t>(i)));
    EXPECT_EQ(ring.RxAvailable(), 10);
    EXPECT_EQ(ring.RxPeek(0), 0);
    EXPECT_EQ(ring.RxPeek(9), 9);

    std::vector<uint8_t> block(4);
    // Reads the four bytes from offset 4 without consuming them; the returned CRC covers only the
    // first three (4, 5, 6), while Crc(4, 4) covers all four.
    const uint8_t crc = ring.RxReadBlockCrc(block, 4);
    EXPECT_EQ(block, (std::vector<uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(crc, Crc8(std::span(block).first(3)));
    EXPECT_EQ(ring.Crc(4, 4), Crc8(block));
    EXPECT_EQ(ring.RxAvailable(), 10) << "RxReadBlockCrc consumes nothing";

    // Fill to capacity: 255 unread, the 256th byte is refused and nothing is lost.
    for (int i = 10; i < RxRing::Capacity; ++i)
        EXPECT_TRUE(ring.RxPut(static_cast<uint8_t>(i)));
    EXPECT_EQ(ring.RxAvailable(), 255);
    EXPECT_EQ(ring.Free(), 0);
    // The refused byte leaves the oldest unread byte and the newest one where they were.
    EXPECT_FALSE(ring.RxPut(0xEE));
    EXPECT_EQ(ring.RxPeek(0), 0);
    EXPECT_EQ(ring.RxPeek(254), 254);

    // Consuming more than is unread empties the ring instead of wrapping the count.
    ring.RxConsume(200);
    // 255 unread minus 200 leaves 55.
    EXPECT_EQ(ring.RxAvailable(), 55);
    ring.RxConsume(100);
    EXPECT_EQ(ring.RxAvailable(), 0);
    EXPECT_EQ(ring.Free(), 255);
}

TEST(PacketDecoder, SingleSteps)
{
    const auto version = VersionAnswer(0x0184A23F);
    auto badHeaderCrc = OneByteResponse(0);
    // Flipping one bit of the header CRC makes the header check fail.
    badHeaderCrc[5] ^= 0x01;
    auto badDataCrc = ControllerTelegram(SealedPayload({0x00, 0x30}), 1, 2);
    // Byte 10 lies in the data part, so only the data CRC fails.
    badDataCrc[10] ^= 0x40;
    auto highLengthByte = OneByteResponse(0);
    highLengthByte[1] = 0x01;
    // The length is now 257 data bytes, and the header CRC is recomputed so that only the length
    // limit rejects it.
    highLengthByte[5] = Crc8(std::span(highLengthByte).subspan(1, 4));

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        DecodeStep step;
        int unreadAfter;
    } cases[] = {
        {"empty", {}, DecodeStep::Wait, 0},
        {"noise only", {0x00, 0x12, 0x34}, DecodeStep::Wait, 0},
        {"noise then a short header", {0x00, 0x55, 0x00, 0x01}, DecodeStep::Wait, 3},
        {"noise then a packet", Concat({{0x00, 0x12, 0x34}, version}), DecodeStep::Packet, 40},
        {"packet not complete", std::vector<uint8_t>(version.begin(), version.end() - 1), DecodeStep::Wait,
         39},
        {"high byte of data length", highLengthByte, DecodeStep::Dropped, 7},
        {"header CRC", badHeaderCrc, DecodeStep::Dropped, 7},
        {"data CRC", badDataCrc, DecodeStep::Dropped, 28},
    };
    // Each case starts with a fresh ring, so no case sees bytes left from another.
    for (const auto& c : cases) {
        RxRing ring;
        Fill(ring, c.bytes);
        const DecodeResult result = DecodeStepOnRing(ring);
        EXPECT_EQ(result.step, c.step) << c.name;
        // A drop discards only the sync byte: the 8-byte response leaves 7 and the 29-byte
        // telegram leaves 28. Noise before a sync byte is discarded, but a found or incomplete
        // packet stays whole (40 and 39).
        EXPECT_EQ(ring.RxAvailable(), c.unreadAfter) << c.name;
    }
}

TEST(PacketDecoder, LengthLimitIsFortyTwoBytes)
{
    for (int dataLength : {34, 35, 36, 60}) {
        const auto packet = Packet(2, std::vector<uint8_t>(dataLength, 0));
        RxRing ring;
        Fill(ring, packet);
        const DecodeResult result = DecodeStepOnRing(ring);
        // Header (6) plus data plus data CRC (1): data lengths 34 and 35 give 41 and 42 and pass,
        // while 36 and 60 give 43 and 67 and are dropped, one byte at a time.
        if (dataLength + 7 <= 42) {
            ASSERT_EQ(result.step, DecodeStep::Packet) << dataLength;
            EXPECT_EQ(result.packet.length, dataLength + 7);
            EXPECT_EQ(result.packet.dataLength, dataLength);
            EXPECT_EQ(result.packet.type, 2);
            EXPECT_EQ(ring.RxAvailable(), packet.size()) << "a packet is left for the caller to consume";
        } else {
            EXPECT_EQ(result.step, DecodeStep::Dropped) << dataLength;
            EXPECT_EQ(ring.RxAvailable(), packet.size() - 1);
        }
    }
    // The optional data counts towards the length too.
    RxRing ring;
    Fill(ring, Packet(1, std::vector<uint8_t>(30, 0), std::vector<uint8_t>(6, 0)));
    // 30 data and 6 optional bytes give 6 + 36 + 1 = 43, one over the limit.
    EXPECT_EQ(DecodeStepOnRing(ring).step, DecodeStep::Dropped);
}

TEST(PacketDecoder, PollsTakeEveryCompletePacket)
{
    const auto version = VersionAnswer(0x0184A23F);
    const auto ok = OneByteResponse(0);
    const auto telegram = ControllerTelegram(SealedPayload({0x00, 0x30, 0, 0xFF}), 0x01020304, 0x0184A23F);
    auto corrupted = telegram;
    // Byte 12 is in the telegram's data, so its data CRC fails.
    corrupted[12] ^= 0xFF;
    auto badHeader = ok;
    badHeader[5] ^= 0x10;

    {
        SCOPED_TRACE("noise, then two packets in one chunk");
        Receiver rx;
        rx.Receive(Concat({{0x00, 0x12, 0x34}, version, ok}));
        ASSERT_EQ(rx.packets.size(), 2u);
        EXPECT_EQ(rx.packets[0], version);
        EXPECT_EQ(rx.packets[1], ok);
        EXPECT_EQ(rx.ring.RxAvailable(), 0);
    }
    {
        SCOPED_TRACE("a packet split over two chunks");
        Receiver rx;
        // The 6-byte header and 5 data bytes: the header can be checked, but the packet cannot be
        // completed yet.
        rx.Receive(std::vector<uint8_t>(telegram.begin(), telegram.begin() + 11));
        EXPECT_TRUE(rx.packets.empty());
        EXPECT_EQ(rx.ring.RxAvailable(), 11) << "nothing is consumed while the packet is incomplete";
        rx.Receive(std::vector<uint8_t>(telegram.begin() + 11, telegram.end()));
        ASSERT_EQ(rx.packets.size(), 1u);
        EXPECT_EQ(rx.packets[0], telegram);
    }
    {
        SCOPED_TRACE("corrupted packets are skipped and what follows is found");
        Receiver rx;
        // Each bad packet costs one dropped sync byte per step; scanning resumes on the next byte
        // until the good telegram's sync is found.
        rx.Receive(Concat({corrupted, badHeader, telegram}));
        ASSERT_EQ(rx.packets.size(), 1u);
        EXPECT_EQ(rx.packets[0], telegram);
        EXPECT_EQ(rx.ring.RxAvailable(), 0);
    }
    {
        SCOPED_TRACE("byte by byte");
        Receiver rx;
        // Every byte gets its own poll, so each packet completes on its last byte.
        for (uint8_t b : Concat({ok, telegram, version}))
            rx.Receive({b});
        ASSERT_EQ(rx.packets.size(), 3u);
        EXPECT_EQ(rx.packets[2], version);
    }
}

TEST(PacketDecoder, MoreThanTheRingHoldsWaitsWithThePort)
{
    // 12 radio telegrams (348 bytes) arrive at once: the ring takes what fits,
    // the rest stays with the port, and no byte is lost.
    std::vector<uint8_t> burst;
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 12; ++i) {
        sent.push_back(
            ControllerTelegram(SealedPayload({0x00, static_cast<uint8_t>(i)}), 0x100 + i, 0xFFFFFFFF));
        burst.insert(burst.end(), sent.back().begin(), sent.back().end());
    }
    Receiver rx;
    // The first poll moves 255 bytes and takes out 8 telegrams (232 bytes); 23 stay in the ring
    // and 93 stay with the port.
    rx.Receive(burst);
    EXPECT_FALSE(rx.driver.empty());
    // Each poll refills only the room freed by the packets taken out before.
    while (!rx.driver.empty())
        rx.Poll();
    // All 12 arrive complete and in order, so no byte was dropped or reordered at the port-to-ring
    // boundary.
    EXPECT_EQ(rx.packets, sent);
}

TEST(PacketDecoder, RandomNoiseInRandomChunksThenValidPackets)
{
    for (unsigned seed : {1u, 2u, 3u, 42u, 1234u, 99999u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> chunk(1, 300);
        Receiver rx;

        std::vector<uint8_t> noise(5000);
        for (auto& b : noise) {
            b = static_cast<uint8_t>(byte(random));
            // Each draw below 40 has a chance of 40/256, about 16%, so about one byte in six
            // becomes a false sync byte.
            if (byte(random) < 40)
                b = 0x55; // plenty of false sync bytes
            else if (byte(random) < 40)
                b = 0x00;
        }
        rx.driver.insert(rx.driver.end(), noise.begin(), noise.end());
        while (!rx.driver.empty())
            rx.Poll(chunk(random));
        // Packets found by chance in the noise are counted here and not checked.
        const std::size_t fromNoise = rx.packets.size();

        // A pause of the longest packet's length: a false header at the end of
        // the noise can reach no further (it may still decode by chance).
        std::vector<std::vector<uint8_t>> valid = {
            OneByteResponse(0),
            VersionAnswer(0x0184A23F),
            ControllerTelegram(SealedPayload({0x00, 0x30, 1, 2}), 0x01020304, 0x0184A23F),
            PushButtonTelegram(0x30, 0xFEEDBEEF),
            ControllerTelegram(SealedPayload({0x06, 0x06}), 0x0A0B0C0D, 0xFFFFFFFF),
        };
        rx.driver.insert(rx.driver.end(), MaxPacketLength, 0x00);
        for (const auto& p : valid)
            rx.driver.insert(rx.driver.end(), p.begin(), p.end());
        while (!rx.driver.empty())
            rx.Poll(chunk(random));

        ASSERT_GE(rx.packets.size(), fromNoise + valid.size());
        // Every valid packet must be found, plus at most one chance packet from the end of the
        // noise.
        ASSERT_LE(rx.packets.size(), fromNoise + valid.size() + 1);
        // The valid packets must be the last ones taken out, so they are compared from the end.
        const std::size_t first = rx.packets.size() - valid.size();
        for (std::size_t i = 0; i < valid.size(); ++i)
            EXPECT_EQ(rx.packets[first + i], valid[i]);
        EXPECT_EQ(rx.ring.RxAvailable(), 0);
    }
}
