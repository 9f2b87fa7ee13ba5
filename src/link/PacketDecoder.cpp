/*
 * Scans the receive ring one sync byte at a time. DecodeStepOnRing waits for more bytes, drops one
 * bad sync byte, or reports a checked packet left in place; NextPacket repeats it until a wait or
 * a packet.
 */
#include "link/PacketDecoder.h"

#include "link/Esp3.h"

namespace enocean {

DecodeResult DecodeStepOnRing(RxRing& ring)
{
    DecodeResult result;
    while (ring.RxAvailable() > 0 && ring.RxPeek(0) != SyncByte)
        ring.RxConsume(1);
    if (ring.RxAvailable() < HeaderLength) return result;

    // Dropping only the sync byte, not the claimed length, lets a real packet that starts inside a
    // bad one still be found.
    const auto drop = [&ring] {
        ring.RxConsume(1);
        return DecodeResult{DecodeStep::Dropped, {}};
    };
    if (ring.RxPeek(1) != 0) return drop();
    const uint8_t dl = ring.RxPeek(2);
    const uint8_t ol = ring.RxPeek(3);
    if (ring.Crc(1, 4) != ring.RxPeek(5)) return drop();
    // Seven framing bytes, the six header bytes and the data CRC: dl 10 and ol 7 give 24.
    const int length = dl + ol + 7;
    if (length > MaxPacketLength) return drop();
    if (ring.RxAvailable() < length) return result;
    if (ring.Crc(6, static_cast<uint8_t>(dl + ol)) != ring.RxPeek(static_cast<uint8_t>(dl + ol + 6)))
        return drop();

    result.step = DecodeStep::Packet;
    result.packet = PacketInfo{ring.RxPeek(4), dl, ol, static_cast<uint8_t>(length)};
    return result;
}

std::optional<PacketInfo> NextPacket(RxRing& ring)
{
    for (;;) {
        const DecodeResult result = DecodeStepOnRing(ring);
        if (result.step == DecodeStep::Packet) return result.packet;
        if (result.step == DecodeStep::Wait) return std::nullopt;
    }
}

} // namespace enocean
