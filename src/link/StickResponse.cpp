/*
 * Reads a response packet at the front of the ring and gives it a meaning from its lengths, its
 * return code and the caller's state; the first rule that fits wins.
 */
#include "link/StickResponse.h"

#include "link/Esp3.h"

namespace enocean {

StickResponse ClassifyStickResponse(const RxRing& ring, const PacketInfo& packet, uint32_t stickOwnId,
                                    bool baseIdChangePending)
{
    StickResponse response;
    if (packet.type != PacketResponse) return response;
    const uint8_t dl = packet.dataLength;
    const uint8_t ol = packet.optionalLength;
    // The return code is the first data byte, after the six header bytes.
    response.returnCode = ring.RxPeek(6);

    // The version answer counts only while the own ID is still 0 and its return code is 0; the
    // chip ID is data bytes 9..12, at offsets 15..18.
    if (stickOwnId == 0 && dl == 33 && ol == 0 && response.returnCode == 0) {
        response.kind = ResponseKind::VersionAnswer;
        response.chipId = static_cast<uint32_t>(ring.RxPeek(15)) << 24 |
                          static_cast<uint32_t>(ring.RxPeek(16)) << 16 |
                          static_cast<uint32_t>(ring.RxPeek(17)) << 8 | ring.RxPeek(18);
        response.text = OwnIdText(response.chipId);
    } else if (baseIdChangePending && stickOwnId != 0 && dl == 1 && ol == 0) {
        response.kind = ResponseKind::BaseIdResult;
        response.text = BaseIdResultText(response.returnCode);
    } else if (dl == 1 && ol == 0) {
        response.kind = ResponseKind::Ok;
        response.text = "ok";
    }
    return response;
}

std::string BaseIdResultText(uint8_t returnCode)
{
    // Any code not listed, such as 0x01, gives "Error".
    switch (returnCode) {
    case 0x00:
        return "Changed";
    case 0x02:
        return "Not supported";
    case 0x82:
        return "The write/erase/verify process failed, the flash page seems to be corrupted";
    case 0x90:
        return "ID out of range";
    case 0x91:
        return "BaseID was changed 10 times, no more changes are allowed";
    default:
        return "Error";
    }
}

std::string OwnIdText(uint32_t id)
{
    return "Own ID " + IdText(id);
}

} // namespace enocean
