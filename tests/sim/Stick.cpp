/*
 * Models the stick's ESP3 firmware. Handle records every packet in received and then splits its
 * effects into toPc packets and onAir telegrams, which the caller routes. A radio packet is
 * parsed, sent on air under chipId and acknowledged. Of the common commands, version, reset and
 * base-ID writes get answers; anything else gets not supported.
 */
#include "sim/Stick.h"

namespace sim {

Esp3Packet Stick::VersionAnswer() const
{
    std::vector<uint8_t> more = {
        2,
        11,
        1,
        0, // application version
        2,
        6,
        3,
        0, // API version
        uint8_t(chipId >> 24),
        uint8_t(chipId >> 16),
        uint8_t(chipId >> 8),
        uint8_t(chipId),
        0x45,
        0x4F,
        0x01,
        0x03, // chip version
    };
    std::string text = appDescription;
    // Pads the description with zeros, or cuts it, to exactly 16 bytes.
    text.resize(16, '\0');
    more.insert(more.end(), text.begin(), text.end());
    return MakeResponse(kRetOk, more);
}

StickOutput Stick::Handle(const Esp3Packet& packet)
{
    received.push_back(packet);
    StickOutput out;
    if (packet.type == kRadioErp1) {
        auto telegram = ParseRadioPacket(packet);
        if (!telegram) {
            // A radio packet that cannot be parsed gets wrong-param, and nothing goes on air.
            out.toPc.push_back(MakeResponse(kRetWrongParam));
            return out;
        }
        // The stick sends under its own ID whatever sender the PC filled in.
        telegram->sender = chipId;
        out.onAir.push_back(*telegram);
        out.toPc.push_back(MakeResponse(kRetOk));
        return out;
    }
    if (packet.type != kCommonCommand || packet.data.empty()) {
        out.toPc.push_back(MakeResponse(kRetNotSupported));
        return out;
    }
    switch (packet.data[0]) {
    case kCoRdVersion:
        out.toPc.push_back(VersionAnswer());
        break;
    case kCoWrReset:
        ++resets;
        out.toPc.push_back(MakeResponse(kRetOk));
        break;
    case kCoWrIdBase: {
        // A base-ID write needs the command code plus four ID bytes, read big-endian: 07 FF 9A 2B
        // 00 gives 0xFF9A2B00.
        if (packet.data.size() != 5) {
            out.toPc.push_back(MakeResponse(kRetWrongParam));
            break;
        }
        const uint32_t id = uint32_t(packet.data[1]) << 24 | uint32_t(packet.data[2]) << 16 |
                            uint32_t(packet.data[3]) << 8 | packet.data[4];
        uint8_t rc;
        // A scripted code overrides both the range check and the change limit.
        if (!scriptedBaseIdReturns.empty()) {
            rc = scriptedBaseIdReturns.front();
            scriptedBaseIdReturns.pop_front();
        } else if (id < kBaseIdFirst || id > kBaseIdLast) {
            rc = kRetBaseIdOutOfRange;
        } else if (baseIdChanges >= kBaseIdChangesAllowed) {
            rc = kRetBaseIdMaxReached;
        } else {
            rc = kRetOk;
        }
        // Only an OK code, whether scripted or the stick's own, stores the ID and counts the
        // change.
        if (rc == kRetOk) {
            baseId = id;
            ++baseIdChanges;
        }
        out.toPc.push_back(MakeResponse(rc));
        break;
    }
    default:
        out.toPc.push_back(MakeResponse(kRetNotSupported));
        break;
    }
    return out;
}

} // namespace sim
