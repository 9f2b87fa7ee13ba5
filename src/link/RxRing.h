#pragma once
// The 256-byte receive ring between the serial port and the packet decoder.
// Indices are bytes and wrap; offsets count from the first unread byte.

#include <array>
#include <cstdint>
#include <span>

namespace enocean {

class RxRing {
  public:
    static constexpr int Capacity = 255; // 256 unread bytes would read as none

    // Stores the byte unless the ring is full; a full ring keeps its unread
    // bytes and refuses the new one (false). Read at most Free() bytes from
    // the port so that this never happens.
    bool RxPut(uint8_t byte);

    uint8_t RxAvailable() const { return static_cast<uint8_t>(write_ - read_); }
    int Free() const { return Capacity - RxAvailable(); }

    // The byte at the offset from the first unread one; no bound check.
    uint8_t RxPeek(uint8_t offset) const { return buffer_[static_cast<uint8_t>(read_ + offset)]; }

    // Marks bytes as read; never more than are unread.
    void RxConsume(uint8_t count);

    // How many bytes were ever consumed: the stream position of offset 0,
    // which stays meaningful across wraps of the indices.
    uint64_t Position() const { return consumed_; }

    // CRC-8 of the count bytes from the offset on, without copying.
    uint8_t Crc(uint8_t offset, uint8_t count) const;

    // Copies dest.size() bytes from the offset on and returns the CRC-8 of all
    // but the last copied byte. Consumes nothing.
    uint8_t RxReadBlockCrc(std::span<uint8_t> dest, uint8_t offset) const;

  private:
    std::array<uint8_t, 256> buffer_{};
    uint8_t write_ = 0;
    uint8_t read_ = 0;
    uint64_t consumed_ = 0;
};

} // namespace enocean
