/*
 * Builds the 256-entry lookup table once at start-up: each entry is its index run through eight
 * MSB-first shifts, XORing polynomial 0x07 whenever the top bit falls out.
 */
#include "link/Crc8.h"

namespace enocean {

namespace {

constexpr std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = static_cast<uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        table[i] = crc;
    }
    return table;
}

} // namespace

const std::array<uint8_t, 256> Crc8Table = MakeTable();

} // namespace enocean
