#pragma once
// What a response packet of the stick (type 2) means for the window.

#include "link/PacketDecoder.h"
#include "link/RxRing.h"

#include <cstdint>
#include <string>

namespace enocean {

enum class ResponseKind {
    Ignored,       // consumed, nothing else happens
    VersionAnswer, // the stick's chip ID becomes its own ID; the controller preset runs
    BaseIdResult,  // the answer to a base-ID write: a message box (caption "Info")
    Ok,            // any other 1-byte response: "ok" in status panel 2
};

struct StickResponse {
    ResponseKind kind = ResponseKind::Ignored;
    uint8_t returnCode = 0;
    uint32_t chipId = 0; // VersionAnswer
    std::string text;    // VersionAnswer: "Own ID 0x..."; BaseIdResult: the box text; Ok: "ok"
};

// The response starting at offset 0 of the ring, given the own ID known so far
// and whether a base-ID write awaits its answer.
StickResponse ClassifyStickResponse(const RxRing& ring, const PacketInfo& packet, uint32_t stickOwnId,
                                    bool baseIdChangePending);

// The box text for the stick's return code to a base-ID write.
std::string BaseIdResultText(uint8_t returnCode);

// "Own ID 0x0184A23F" for status panel 1.
std::string OwnIdText(uint32_t id);

} // namespace enocean
