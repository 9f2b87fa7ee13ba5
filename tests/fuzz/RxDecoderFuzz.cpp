// The receive path fed an arbitrary byte stream in arbitrary chunks: every
// packet the decoder yields has both CRCs right, and it yields exactly the
// packets a reader of the whole stream at once finds, at the same places,
// however the stream is split.

#include "FuzzCheck.h"
#include "link/Crc8.h"
#include "link/PacketDecoder.h"
#include "link/RxRing.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

using namespace enocean;

namespace {

using Bytes = std::vector<uint8_t>;
using Found = std::vector<std::pair<std::size_t, Bytes>>; // stream position, packet bytes

// The decoder's rules on a flat array holding the whole stream: skip to a sync
// byte, check the header, the length and the data CRC; a packet that has not
// fully arrived holds everything behind it.
Found ReadWholeStream(const Bytes& s)
{
    Found found;
    std::size_t at = 0;
    while (at < s.size()) {
        if (s[at] != 0x55) {
            ++at;
            continue;
        }
        const std::size_t left = s.size() - at;
        if (left < 6) break;
        const auto bytes = std::span(s).subspan(at);
        const std::size_t length = bytes[2] + bytes[3] + 7u;
        if (bytes[1] != 0 || Crc8(bytes.subspan(1, 4)) != bytes[5] || length > MaxPacketLength) {
            ++at;
            continue;
        }
        if (left < length) break;
        if (Crc8(bytes.subspan(6, length - 7)) != bytes[length - 1]) {
            ++at;
            continue;
        }
        found.emplace_back(at, Bytes(bytes.begin(), bytes.begin() + length));
        at += length;
    }
    return found;
}

// The window's poll: the port hands over at most a chunk and never more than
// the ring has room for; then every complete packet is taken out.
Found ReadInChunks(const Bytes& stream, uint32_t splitSeed)
{
    std::minstd_rand random(splitSeed);
    const uint32_t largest = 1 + splitSeed % 256;
    RxRing ring;
    Found found;
    std::size_t sent = 0;
    while (sent < stream.size()) {
        const std::size_t chunk = std::min<std::size_t>(
            {1 + random() % largest, stream.size() - sent, static_cast<std::size_t>(ring.Free())});
        FUZZ_CHECK(chunk > 0); // the decoder never leaves the ring full
        for (std::size_t i = 0; i < chunk; ++i)
            FUZZ_CHECK(ring.RxPut(stream[sent++]));

        while (const auto packet = NextPacket(ring)) {
            FUZZ_CHECK(packet->length <= ring.RxAvailable());
            Bytes bytes(packet->length);
            const uint8_t crc = ring.RxReadBlockCrc(bytes, 0);
            FUZZ_CHECK(bytes[0] == 0x55 && bytes[1] == 0);
            FUZZ_CHECK(bytes[2] == packet->dataLength && bytes[3] == packet->optionalLength &&
                       bytes[4] == packet->type);
            FUZZ_CHECK(packet->length == packet->dataLength + packet->optionalLength + 7);
            FUZZ_CHECK(packet->length <= MaxPacketLength);
            FUZZ_CHECK(Crc8(std::span(bytes).subspan(1, 4)) == bytes[5]);
            FUZZ_CHECK(Crc8(std::span(bytes).subspan(6, packet->length - 7)) == bytes.back());
            FUZZ_CHECK(crc == Crc8(std::span(bytes).first(bytes.size() - 1)));
            found.emplace_back(sent - ring.RxAvailable(), std::move(bytes));
            ring.RxConsume(packet->length);
        }
    }
    return found;
}

// Turns the bytes at `at` into a packet head with its CRCs right, so that
// good packets, also overlong ones, are common in the stream.
void Seal(Bytes& s, std::size_t at)
{
    s[at] = 0x55;
    if (s.size() - at < 6) return;
    s[at + 1] = 0;
    const auto bytes = std::span(s).subspan(at);
    bytes[5] = Crc8(bytes.subspan(1, 4));
    const std::size_t length = bytes[2] + bytes[3] + 7u;
    if (bytes.size() >= length) bytes[length - 1] = Crc8(bytes.subspan(6, length - 7));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const uint32_t splitSeed = provider.ConsumeIntegral<uint32_t>();
    std::vector<std::size_t> seals(provider.ConsumeIntegralInRange(0, 8));
    for (std::size_t& at : seals)
        at = provider.ConsumeIntegral<uint16_t>();
    Bytes stream = provider.ConsumeRemainingBytes<uint8_t>();
    for (std::size_t at : seals)
        if (!stream.empty()) Seal(stream, at % stream.size());
    FUZZ_CHECK(ReadInChunks(stream, splitSeed) == ReadWholeStream(stream));
    return 0;
}
