/*
 * Assembles ESP3 packets byte for byte: a radio telegram with optional data, plus three fixed
 * stick commands. Each carries a header CRC over bytes 1 to 4 and a data CRC over the data and
 * optional data together. Also formats bytes and IDs as hex text for the debug window.
 */
#include "link/Esp3.h"

#include "link/Crc8.h"

#include <cstdio>
#include <stdexcept>

namespace enocean {

namespace {

void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

} // namespace

std::vector<uint8_t> BuildRadioPacket(std::span<const uint8_t> payload, uint32_t destinationId)
{
    const std::size_t n = payload.size();
    if (n < 1 || n > RadioPayloadLength) throw std::invalid_argument("radio payload must hold 1 to 9 bytes");

    // For n = 9 the packet is 29 bytes: header 0..5, data 6..20 (RORG, payload, sender ID,
    // status), optional data 21..27, and the data CRC at 28.
    std::vector<uint8_t> packet(n + 20, 0);
    packet[0] = SyncByte;
    packet[1] = 0;
    // The length n + 6 counts the RORG byte, the payload, the 4-byte sender ID and the status
    // byte.
    packet[2] = static_cast<uint8_t>(n + 6);
    packet[3] = 7; // optional data: sub-telegrams, destination, dBm, security
    packet[4] = PacketRadio;
    packet[5] = Crc8(std::span(packet).subspan(1, 4));
    packet[6] = RorgManufacturer;
    // The payload is copied whole, then its last byte is overwritten with the CRC of the first n -
    // 1 bytes; for n = 1 that is the CRC of nothing, 0.
    for (std::size_t i = 0; i < n; ++i)
        packet[7 + i] = payload[i];
    // The payload's own check byte is always ours, never the caller's.
    packet[6 + n] = Crc8(payload.first(n - 1));
    // Sender ID and status (offsets 7+n .. 11+n) stay 0: the stick puts in its own ID.
    packet[12 + n] = 3; // sub-telegram count
    PutBigEndian(&packet[13 + n], destinationId);
    packet[17 + n] = 0xFF; // dBm: "send" value
    packet[18 + n] = 0;    // security level
    packet[19 + n] = Crc8(std::span(packet).subspan(6, 13 + n));
    return packet;
}

std::array<uint8_t, 8> ReadVersionCommand()
{
    // Data length 1 with no optional data: the single data byte is the command code.
    std::array<uint8_t, 8> command{SyncByte, 0x00, 0x01, 0x00, PacketCommand, 0, 0x03, 0};
    command[5] = Crc8(std::span(command).subspan(1, 4));
    command[7] = Crc8(std::span(command).subspan(6, 1));
    return command;
}

std::array<uint8_t, 8> ResetCommand()
{
    std::array<uint8_t, 8> command{SyncByte, 0x00, 0x01, 0x00, PacketCommand, 0, 0x02, 0};
    command[5] = Crc8(std::span(command).subspan(1, 4));
    command[7] = Crc8(std::span(command).subspan(6, 1));
    return command;
}

std::array<uint8_t, 12> WriteBaseIdCommand(uint32_t baseId)
{
    // Data length 5: the command code, then the base ID highest byte first, all five covered by
    // the data CRC.
    std::array<uint8_t, 12> command{SyncByte, 0x00, 0x05, 0x00, PacketCommand, 0, 0x07};
    command[5] = Crc8(std::span(command).subspan(1, 4));
    PutBigEndian(&command[7], baseId);
    command[11] = Crc8(std::span(command).subspan(6, 5));
    return command;
}

std::string HexByteList(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string SendingDebugLine(std::span<const uint8_t> packet)
{
    return "sending  0x" + HexByteList(packet);
}

std::string ReceivedChunkDebugLine(std::span<const uint8_t> chunk)
{
    // The chunk's byte count comes first; " 0x " followed by the list's own leading blank puts two
    // blanks before the first byte.
    return std::to_string(chunk.size()) + " 0x " + HexByteList(chunk);
}

std::string IdText(uint32_t id)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(id));
    return buffer;
}

} // namespace enocean
