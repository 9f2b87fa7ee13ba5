#pragma once
// CRC-8 of ESP3 (polynomial 0x07, initial 0, no reflection, no final XOR);
// guards the ESP3 header, the ESP3 data block and the 9-byte radio payload.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace enocean {

extern const std::array<uint8_t, 256> Crc8Table;

inline uint8_t Crc8(std::span<const uint8_t> bytes)
{
    uint8_t crc = 0;
    for (uint8_t b : bytes) crc = Crc8Table[crc ^ b];
    return crc;
}

} // namespace enocean
