#pragma once
// ESP3 framing of the packets we send to the stick, and the traffic texts of
// the debug window. Multi-byte numbers in ESP3 stand highest byte first.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace enocean {

constexpr uint8_t SyncByte = 0x55;
constexpr std::size_t HeaderLength = 6; // sync, data length (2), optional length, type, header CRC

// Packet types.
constexpr uint8_t PacketRadio = 1;    // radio telegram, both directions
constexpr uint8_t PacketResponse = 2; // the stick's response
constexpr uint8_t PacketCommand = 5;  // command to the stick

// Radio telegram kinds (RORG) we know.
constexpr uint8_t RorgManufacturer = 0xD1; // controller telegram with a 9-byte payload
constexpr uint8_t RorgRocker = 0xF6;       // push-button

constexpr std::size_t RadioPayloadLength = 9; // every payload we send or read

// The radio telegram for a controller: payload of n (1..9) bytes, whose last
// byte is replaced by the CRC-8 of the others; n + 20 bytes. Throws
// std::invalid_argument for any other payload length.
std::vector<uint8_t> BuildRadioPacket(std::span<const uint8_t> payload, uint32_t destinationId);

// Stick commands, byte for byte.
std::array<uint8_t, 8> ReadVersionCommand();
std::array<uint8_t, 8> ResetCommand();
std::array<uint8_t, 12> WriteBaseIdCommand(uint32_t baseId);

// " 55 00 0F": a blank and two upper-case hex digits per byte.
std::string HexByteList(std::span<const uint8_t> bytes);

// "sending  0x 55 00 0F ..." for a radio packet written.
std::string SendingDebugLine(std::span<const uint8_t> packet);

// "3 0x  55 00 01" for a chunk of bytes received.
std::string ReceivedChunkDebugLine(std::span<const uint8_t> chunk);

// "0x" and eight upper-case hex digits, as EnOcean IDs are shown.
std::string IdText(uint32_t id);

} // namespace enocean
