#pragma once
// Finds ESP3 packets with both CRCs right in the receive ring. Packets are
// checked in place and left unread: the caller takes what it needs, consumes
// the packet and only then acts (a message box may run a nested poll).

#include "link/RxRing.h"

#include <cstdint>
#include <optional>

namespace enocean {

// The longest packet we take (a radio telegram with its optional data is 29).
constexpr int MaxPacketLength = 42;

struct PacketInfo {
    uint8_t type = 0;
    uint8_t dataLength = 0;     // dl
    uint8_t optionalLength = 0; // ol
    uint8_t length = 0;         // the whole packet: dl + ol + 7
};

enum class DecodeStep {
    Wait,    // no complete packet yet; nothing consumed beyond noise before a sync byte
    Dropped, // a sync byte that starts no good packet was consumed
    Packet,  // a checked packet starts at offset 0, still unread
};

struct DecodeResult {
    DecodeStep step = DecodeStep::Wait;
    PacketInfo packet;
};

// One decoding step: skips to the next sync byte, then checks the header,
// the lengths and the data CRC in that order.
DecodeResult DecodeStepOnRing(RxRing& ring);

// The next checked packet, dropping whatever stands before it; nothing when
// the ring holds no complete packet. Consume packet.length before the next call:
//   while (auto packet = NextPacket(ring)) { ...read...; ring.RxConsume(packet->length); ...act...; }
std::optional<PacketInfo> NextPacket(RxRing& ring);

} // namespace enocean
