/*
 * Checks the ESP3 building blocks byte for byte: the CRC-8 helper and its table, radio packets
 * built from a 1 to 9 byte payload and a destination ID, the stick's read-version, reset and
 * write-base-ID commands, and the hex texts of the debug lines. The worked CRCs in the first test
 * reappear as the header and data CRCs in the packets of the later tests.
 */
#include "link/Esp3.h"
#include "link/Crc8.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace enocean;

namespace {

// Takes int literals so that values above 0x7F can be listed without casts; each one is narrowed
// to a byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

} // namespace

TEST(Crc8, TableAndWorkedValues)
{
    // Table spot checks; the empty input gives 0x00.
    EXPECT_EQ(Crc8Table[0x00], 0x00);
    EXPECT_EQ(Crc8Table[0x01], 0x07);
    EXPECT_EQ(Crc8Table[0x80], 0x89);
    EXPECT_EQ(Crc8Table[0xFF], 0xF3);

    const struct {
        std::vector<uint8_t> bytes;
        uint8_t crc;
    } cases[] = {
        {{}, 0x00},
        {Bytes({0x00, 0x01, 0x00, 0x05}), 0x70},
        {Bytes({0x00, 0x05, 0x00, 0x05}), 0xDB},
        {Bytes({0x00, 0x0F, 0x07, 0x01}), 0x2B},
        {Bytes({0x00, 0x0A, 0x07, 0x01}), 0xEB},
        {Bytes({0x00, 0x0B, 0x07, 0x01}), 0x80},
        {Bytes({0x03}), 0x09},
        {Bytes({0x02}), 0x0E},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc8(c.bytes), c.crc) << ::testing::PrintToString(c.bytes);
}

TEST(Esp3, RadioPacketForNineBytePayloadIgnoresCallersCheckByte)
{
    const auto expected =
        Bytes({0x55, 0x00, 0x0F, 0x07, 0x01, 0x2B, 0xD1, 0x02, 0x05, 0x12, 0x34, 0x56, 0x78, 0x10, 0x20,
               0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0xA2, 0xB3, 0xC4, 0xFF, 0x00, 0x71});
    // The builder replaces the payload's last byte with the CRC-8 of the bytes before it (0x90
    // here), so the three inputs give the same packet.
    for (int callersLastByte : {0x00, 0x90, 0xEE}) {
        const auto payload = Bytes({0x02, 0x05, 0x12, 0x34, 0x56, 0x78, 0x10, 0x20, callersLastByte});
        EXPECT_EQ(BuildRadioPacket(payload, 0x01A2B3C4), expected);
    }
}

TEST(Esp3, RadioPacketToNoControllerGoesToZero)
{
    const auto payload = Bytes({0x02, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto packet = BuildRadioPacket(payload, 0);
    ASSERT_EQ(packet.size(), 29u);
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 22, packet.begin() + 26), Bytes({0, 0, 0, 0}));
    // The data CRC at 28 covers the 15 data and 7 optional bytes from offset 6.
    EXPECT_EQ(packet[28], Crc8(std::span(packet).subspan(6, 22)));
}

TEST(Esp3, RadioPacketForShorterPayloads)
{
    // n = 4 and n = 5 change the data length and so the header CRC.
    const struct {
        std::size_t n;
        uint8_t dataLength;
        uint8_t headerCrc;
    } cases[] = {{4, 0x0A, 0xEB}, {5, 0x0B, 0x80}, {1, 0x07, Crc8(Bytes({0x00, 0x07, 0x07, 0x01}))}};
    for (const auto& c : cases) {
        std::vector<uint8_t> payload(c.n, 0xAA);
        const auto packet = BuildRadioPacket(payload, 0x11223344);
        // Size is n + 20: 6 header, n + 6 data, 7 optional and 1 CRC.
        ASSERT_EQ(packet.size(), c.n + 20);
        EXPECT_EQ(packet[2], c.dataLength);
        EXPECT_EQ(packet[5], c.headerCrc);
        EXPECT_EQ(packet[6 + c.n], Crc8(std::span(payload).first(c.n - 1))) << "payload CRC, n=" << c.n;
        EXPECT_EQ(packet[12 + c.n], 3);
        EXPECT_EQ(packet[13 + c.n], 0x11);
        EXPECT_EQ(packet[16 + c.n], 0x44);
        EXPECT_EQ(packet[17 + c.n], 0xFF);
        // The data CRC covers n + 6 data bytes and 7 optional bytes, which makes 13 + n.
        EXPECT_EQ(packet[19 + c.n], Crc8(std::span(packet).subspan(6, 13 + c.n)));
    }
}

TEST(Esp3, RadioPacketRefusesPayloadLengthsOutsideOneToNine)
{
    // An empty payload and a 10-byte payload are both rejected with invalid_argument.
    EXPECT_THROW(BuildRadioPacket({}, 1), std::invalid_argument);
    const std::vector<uint8_t> ten(10, 0);
    EXPECT_THROW(BuildRadioPacket(ten, 1), std::invalid_argument);
}

TEST(Esp3, StickCommandsByteForByte)
{
    const auto readVersion = ReadVersionCommand();
    const auto reset = ResetCommand();
    const auto baseId = WriteBaseIdCommand(0xFF800000);
    EXPECT_EQ(std::vector<uint8_t>(readVersion.begin(), readVersion.end()),
              Bytes({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09}));
    EXPECT_EQ(std::vector<uint8_t>(reset.begin(), reset.end()),
              Bytes({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E}));
    EXPECT_EQ(std::vector<uint8_t>(baseId.begin(), baseId.end()),
              Bytes({0x55, 0x00, 0x05, 0x00, 0x05, 0xDB, 0x07, 0xFF, 0x80, 0x00, 0x00, 0xF3}));
    // The data CRC follows the ID.
    const auto other = WriteBaseIdCommand(0xFFFFFF80);
    EXPECT_EQ(other[10], 0x80);
    // The data CRC covers the command byte and the four ID bytes.
    EXPECT_EQ(other[11], Crc8(std::span(other).subspan(6, 5)));
}

TEST(Esp3, DebugLines)
{
    const auto payload = Bytes({0x02, 0x05, 0x12, 0x34, 0x56, 0x78, 0x10, 0x20, 0x00});
    const std::string line = SendingDebugLine(BuildRadioPacket(payload, 0x01A2B3C4));
    EXPECT_EQ(line, "sending  0x 55 00 0F 07 01 2B D1 02 05 12 34 56 78 10 20 90 00 00 00 00 00 03 01 A2 B3 "
                    "C4 FF 00 71");

    // The received-chunk line starts with the byte count, and hex is upper case even for
    // lower-case input.
    EXPECT_EQ(ReceivedChunkDebugLine(Bytes({0x55, 0x00, 0x01})), "3 0x  55 00 01");
    EXPECT_EQ(ReceivedChunkDebugLine(Bytes({0xab})), "1 0x  AB");
    EXPECT_EQ(IdText(0x0184A23F), "0x0184A23F");
    // IDs always print as eight upper-case hex digits after 0x.
    EXPECT_EQ(IdText(0xFFFFFFFF), "0xFFFFFFFF");
}
