/*
 * Stores received bytes in a 256-entry array whose 8-bit indices wrap by overflow, and computes
 * CRC-8 over unread bytes in place or while copying; only RxConsume advances the read index.
 */
#include "link/RxRing.h"

#include "link/Crc8.h"

namespace enocean {

bool RxRing::RxPut(uint8_t byte)
{
    if (Free() == 0) return false;
    buffer_[write_] = byte;
    ++write_;
    return true;
}

void RxRing::RxConsume(uint8_t count)
{
    const uint8_t available = RxAvailable();
    const uint8_t taken = count < available ? count : available;
    // Consuming more than is unread stops at the unread count, so read_ never passes write_.
    read_ = static_cast<uint8_t>(read_ + taken);
    consumed_ += taken;
}

uint8_t RxRing::Crc(uint8_t offset, uint8_t count) const
{
    uint8_t crc = 0;
    for (int i = 0; i < count; ++i)
        crc = Crc8Table[crc ^ RxPeek(static_cast<uint8_t>(offset + i))];
    return crc;
}

uint8_t RxRing::RxReadBlockCrc(std::span<uint8_t> dest, uint8_t offset) const
{
    if (dest.empty()) return 0;
    for (std::size_t i = 0; i < dest.size(); ++i)
        dest[i] = RxPeek(static_cast<uint8_t>(offset + i));
    return Crc8(dest.first(dest.size() - 1));
}

} // namespace enocean
