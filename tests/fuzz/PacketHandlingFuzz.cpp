// Radio telegrams and stick responses as the decoder hands them over, built
// from arbitrary fields with both ESP3 CRCs right and placed anywhere in the
// ring (also across its end). What the link makes of each packet must follow
// from the packet's bytes. (What the window's lists make of the telegrams is
// known_lists_fuzz's check.)

#include "../unit/Esp3TestPackets.h"
#include "FuzzCheck.h"
#include "link/Crc8.h"
#include "link/Esp3.h"
#include "link/PacketDecoder.h"
#include "link/RadioTelegram.h"
#include "link/RxRing.h"
#include "link/StickResponse.h"
#include "platform/core/TextConv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace enocean;

namespace {

using Bytes = std::vector<uint8_t>;

// Link state that the checks expect the classifiers to see. CheckResponse moves ownId and
// baseIdChangePending forward as responses arrive, so later packets in one run are judged against
// the changed state.
struct Link {
    uint32_t ownId = 0;
    uint32_t selectedController = 0;
    bool baseIdChangePending = false;
};

// Reads four bytes starting at `at`, most significant first. For example, bytes 01 02 03 04 give
// 0x01020304. The caller must keep at + 3 inside p.
uint32_t BigEndian(const Bytes& p, std::size_t at)
{
    return uint32_t{p[at]} << 24 | uint32_t{p[at + 1]} << 16 | uint32_t{p[at + 2]} << 8 | p[at + 3];
}

// True only for "0x" followed by exactly eight digits from 0-9 or A-F, ten characters in all.
// Lower-case hex digits fail.
bool IsIdText(const std::string& text)
{
    return text.size() == 10 && text.compare(0, 2, "0x") == 0 &&
           std::all_of(text.begin() + 2, text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// An ID that often is one the link knows, so that answers and repeated
// buttons are reached.
uint32_t PickId(FuzzedDataProvider& in, const Link& link)
{
    // Case 2 yields the all-ones destination that the announcement check requires.
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return link.ownId;
    case 1:
        return link.selectedController;
    case 2:
        return 0xFFFFFFFF;
    default:
        return in.ConsumeIntegral<uint32_t>();
    }
}

// Three shapes are drawn from the input: a controller telegram with up to nine payload bytes,
// optionally sealed; a push-button telegram; or any packet type with 0 to 40 data bytes and 0 to
// 10 optional bytes. Values 2 and 3 both land in the default case.
Bytes MakePacket(FuzzedDataProvider& in, const Link& link)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: {
        Bytes payload = in.ConsumeBytes<uint8_t>(9);
        if (in.ConsumeBool()) payload = esp3test::SealedPayload(payload);
        const uint32_t sender = PickId(in, link);
        const uint32_t destination = PickId(in, link);
        return esp3test::ControllerTelegram(payload, sender, destination, in.ConsumeIntegral<uint8_t>());
    }
    case 1: {
        const uint8_t rocker = in.ConsumeIntegral<uint8_t>();
        const uint32_t sender = in.ConsumeBool() ? 0x0029A1B2 : in.ConsumeIntegral<uint32_t>();
        return esp3test::PushButtonTelegram(rocker, sender, in.ConsumeIntegral<uint8_t>());
    }
    default: {
        // Any type and lengths, the response shapes included.
        const uint8_t type = in.ConsumeBool() ? PacketResponse : in.ConsumeIntegral<uint8_t>();
        const auto dataLength = in.ConsumeIntegralInRange<std::size_t>(0, 40);
        const auto optionalLength = in.ConsumeIntegralInRange<std::size_t>(0, 10);
        Bytes data = in.ConsumeBytes<uint8_t>(dataLength);
        // Padding with zeros when the input runs short keeps the lengths written into the header
        // equal to the bytes that are actually present.
        data.resize(dataLength);
        Bytes optional = in.ConsumeBytes<uint8_t>(optionalLength);
        optional.resize(optionalLength);
        return esp3test::Packet(type, data, optional);
    }
    }
}

// Offsets follow the ESP3 layout, with the lengths at bytes 2 and 3, the type at byte 4 and data
// from byte 6. For the 15+7 manufacturer shape, the sender is at 16..19, the status at 20, the
// destination at 22..25 and the signal at 26. For the 7+7 rocker shape, the sender is at 8..11,
// the status at 12 and the signal at 18.
void CheckTelegram(Link& link, const Bytes& p, const RadioTelegram& t)
{
    const uint8_t dl = p[2];
    const uint8_t ol = p[3];
    if (p[4] == PacketRadio && p[6] == RorgManufacturer && dl == 15 && ol == 7) {
        FUZZ_CHECK(t.senderId == BigEndian(p, 16) && t.destinationId == BigEndian(p, 22));
        // The repeater count from the status byte; the RORG and payload are what a copy repeats.
        FUZZ_CHECK(t.repeaterCount == (p[20] & 0x0F) && t.contentLength == 10);
        FUZZ_CHECK(std::equal(t.content.begin(), t.content.begin() + 10, p.begin() + 6));
        FUZZ_CHECK(t.controllerSignal && *t.controllerSignal >= 0 && *t.controllerSignal <= 100);
        // A byte of 100 or less maps to 100 minus that byte, so 60 gives 40. Larger bytes are only
        // required to land within 0..100.
        if (p[26] <= 100) FUZZ_CHECK(*t.controllerSignal == 100 - p[26]);
        // An answer needs all three matches. A packet that matches both the answer and the
        // announcement rule counts as an answer only. Anything else of this shape must be
        // Controller.
        const bool answer =
            t.destinationId == link.ownId && t.senderId == link.selectedController && p[7] == 0;
        const bool announcement = !answer && t.destinationId == 0xFFFFFFFF && p[7] == 6 && p[8] == 6;
        FUZZ_CHECK((t.kind == TelegramKind::Answer) == answer);
        FUZZ_CHECK((t.kind == TelegramKind::Announcement) == announcement);
        FUZZ_CHECK(answer || announcement || t.kind == TelegramKind::Controller);
        if (answer) {
            FUZZ_CHECK(std::equal(t.answer.begin(), t.answer.end(), p.begin() + 7));
            // The flag must mirror the CRC8 of payload bytes 7..14 against byte 15, so both sealed
            // and unsealed payloads are checked.
            FUZZ_CHECK(t.answerCrcOk == (Crc8(std::span(p).subspan(7, 8)) == p[15]));
        }
        if (announcement) FUZZ_CHECK(IsIdText(t.idText) && t.idText == IdText(t.senderId));
    } else if (p[4] == PacketRadio && p[6] == RorgRocker && dl == 7 && ol == 7) {
        FUZZ_CHECK(t.kind == TelegramKind::PushButton);
        FUZZ_CHECK(t.buttonSignal && *t.buttonSignal >= 0 && *t.buttonSignal <= 100);
        if (p[18] <= 100) FUZZ_CHECK(*t.buttonSignal == 100 - p[18]);
        FUZZ_CHECK(t.senderId == BigEndian(p, 8) && t.rockerByte == p[7]);
        FUZZ_CHECK(t.repeaterCount == (p[12] & 0x0F) && t.contentLength == 2);
        FUZZ_CHECK(t.content[0] == p[6] && t.content[1] == p[7]);
        FUZZ_CHECK(IsIdText(t.idText) && t.idText == IdText(t.senderId));
        FUZZ_CHECK(t.buttonLine == t.idText + " - Key " + t.keyText);
        const std::map<int, std::string> pressed{{0x10, "1"}, {0x30, "2"}, {0x50, "3"}, {0x70, "4"}};
        const auto key = pressed.find(p[7] & 0xF0);
        FUZZ_CHECK(t.keyText == (key != pressed.end() ? key->second : "??"));
        FUZZ_CHECK(t.debugLine == "tester " + t.idText + " Taste 0x" + platform::IntToHex(p[7], 2));
    } else {
        // Responses and radio packets of any other type or length must carry no kind and no
        // signal.
        FUZZ_CHECK(t.kind == TelegramKind::Ignored && !t.controllerSignal && !t.buttonSignal);
    }
}

void CheckResponse(Link& link, const Bytes& p, const StickResponse& r)
{
    const uint8_t dl = p[2];
    const uint8_t ol = p[3];
    if (p[4] != PacketResponse) {
        FUZZ_CHECK(r.kind == ResponseKind::Ignored);
        return;
    }
    FUZZ_CHECK(r.returnCode == p[6]);
    // The version answer is possible only while ownId is still 0. Once it is set, a base ID result
    // or a plain ok can take the same one-byte shape.
    const bool version = link.ownId == 0 && dl == 33 && ol == 0 && p[6] == 0;
    const bool baseId = !version && link.baseIdChangePending && link.ownId != 0 && dl == 1 && ol == 0;
    const bool ok = !version && !baseId && dl == 1 && ol == 0;
    FUZZ_CHECK((r.kind == ResponseKind::VersionAnswer) == version);
    FUZZ_CHECK((r.kind == ResponseKind::BaseIdResult) == baseId);
    FUZZ_CHECK((r.kind == ResponseKind::Ok) == ok);
    if (version) {
        FUZZ_CHECK(r.chipId == BigEndian(p, 15) && r.text == "Own ID " + IdText(r.chipId));
        // After this, version-shaped responses stop counting as version answers, and base ID
        // results become possible.
        link.ownId = r.chipId;
    }
    if (baseId) {
        FUZZ_CHECK(!r.text.empty());
        // The next one-byte response becomes a plain ok, unless the loop sets the flag again.
        link.baseIdChangePending = false;
    }
    if (ok) FUZZ_CHECK(r.text == "ok");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    Link link;
    // An own ID of zero on about half the runs reaches both the version path and the known-ID
    // paths.
    link.ownId = in.ConsumeBool() ? 0 : in.ConsumeIntegral<uint32_t>();
    link.selectedController = in.ConsumeIntegral<uint32_t>();
    link.baseIdChangePending = in.ConsumeBool();

    RxRing ring;
    const uint8_t start = in.ConsumeIntegral<uint8_t>();
    for (int i = 0; i < start; ++i)
        ring.RxPut(0);
    // Putting and consuming up to 255 zero bytes moves the ring's positions without leaving data,
    // so the following packets start anywhere and may wrap across the ring's end.
    ring.RxConsume(start);

    while (in.remaining_bytes() > 0) {
        const Bytes packet = MakePacket(in, link);
        for (uint8_t b : packet)
            FUZZ_CHECK(ring.RxPut(b));
        const auto found = NextPacket(ring);
        if (packet.size() > MaxPacketLength) {
            // Too long to be taken; what its bytes hold is the decoder target's business.
            FUZZ_CHECK(!found || found->length < packet.size());
            // Emptying the ring lets the next packet start from a clean state.
            ring.RxConsume(ring.RxAvailable());
            continue;
        }
        // The packet must be found whole, as the only content of the ring.
        FUZZ_CHECK(found && found->length == packet.size() && ring.RxAvailable() == packet.size());
        // Both classifiers see every packet, so each one's rejection of the other's shapes is
        // checked too.
        CheckTelegram(link, packet, ClassifyRadioTelegram(ring, *found, link.ownId, link.selectedController));
        CheckResponse(link, packet,
                      ClassifyStickResponse(ring, *found, link.ownId, link.baseIdChangePending));
        ring.RxConsume(found->length);
        if (in.ConsumeBool()) link.baseIdChangePending = true;
    }
    return 0;
}
