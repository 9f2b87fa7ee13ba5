/*
 * Builds and parses ESP3 frames for the simulated stick. EncodeEsp3 lays out the sync byte,
 * header, header CRC, data, optional data and data CRC. Esp3Reader buffers fed bytes, and Next
 * pulls whole frames out, dropping one byte and rescanning whenever a header CRC or data CRC
 * fails. MakeRadioPacket and ParseRadioPacket map an ERP1 telegram to and from a packet's data and
 * optional blocks, and MakeResponse puts the return code first.
 */
#include "sim/Esp3.h"

#include "link/Crc8.h"

namespace sim {

namespace {

// Longest frame the simulated stick waits for; a longer header is treated as noise so a corrupted
// length cannot stall the parser for minutes.
constexpr size_t kMaxFrame = 1024;

// Big-endian, as sender and destination IDs appear in the telegram.
void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

uint32_t GetBe32(const std::vector<uint8_t>& in, size_t at)
{
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | in[at + 3];
}

} // namespace

uint8_t Crc8(std::span<const uint8_t> bytes)
{
    // Uses the program's own CRC-8, so both sides compute the same checksum.
    return enocean::Crc8(bytes);
}

std::vector<uint8_t> EncodeEsp3(const Esp3Packet& packet)
{
    std::vector<uint8_t> out;
    const size_t dl = packet.data.size();
    out.reserve(7 + dl + packet.optional.size());
    out.push_back(0x55);
    out.push_back(uint8_t(dl >> 8));
    out.push_back(uint8_t(dl));
    out.push_back(uint8_t(packet.optional.size()));
    out.push_back(packet.type);
    // The header CRC covers the four bytes after the sync byte: both length bytes, the optional
    // length and the type.
    out.push_back(Crc8(std::span(out).subspan(1, 4)));
    out.insert(out.end(), packet.data.begin(), packet.data.end());
    out.insert(out.end(), packet.optional.begin(), packet.optional.end());
    // The data CRC covers everything from offset 6, data and optional data together.
    out.push_back(Crc8(std::span(out).subspan(6)));
    return out;
}

void Esp3Reader::Feed(std::span<const uint8_t> bytes)
{
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Esp3Packet> Esp3Reader::Next()
{
    for (;;) {
        while (!buffer_.empty() && buffer_.front() != 0x55) {
            buffer_.pop_front();
            ++skipped_;
        }
        // The sync byte, four header bytes and the header CRC must all be present before the
        // lengths can be used.
        if (buffer_.size() < 6) return std::nullopt;
        uint8_t header[4] = {buffer_[1], buffer_[2], buffer_[3], buffer_[4]};
        const size_t dl = size_t(header[0]) << 8 | header[1];
        const size_t ol = header[2];
        // Only the sync byte is dropped, because a real frame may start inside the rejected bytes.
        // An oversized length is skipped without counting a CRC error.
        if (Crc8(header) != buffer_[5] || dl + ol + 7 > kMaxFrame) {
            if (Crc8(header) != buffer_[5]) ++crcErrors_;
            buffer_.pop_front();
            ++skipped_;
            continue;
        }
        // One sync byte, four header bytes, one header CRC, the body and one data CRC: dl 10 and
        // ol 7 give 24.
        const size_t total = dl + ol + 7;
        // An incomplete frame stays buffered until a later Feed completes it.
        if (buffer_.size() < total) return std::nullopt;
        std::vector<uint8_t> body(buffer_.begin() + 6, buffer_.begin() + 6 + dl + ol);
        if (Crc8(body) != buffer_[total - 1]) {
            ++crcErrors_;
            buffer_.pop_front();
            ++skipped_;
            continue;
        }
        Esp3Packet packet;
        packet.type = header[3];
        packet.data.assign(body.begin(), body.begin() + dl);
        packet.optional.assign(body.begin() + dl, body.end());
        // Only a frame that passed both CRCs is removed whole.
        buffer_.erase(buffer_.begin(), buffer_.begin() + total);
        return packet;
    }
}

Esp3Packet MakeRadioPacket(const RadioTelegram& telegram)
{
    Esp3Packet packet;
    packet.type = kRadioErp1;
    packet.data.push_back(telegram.rorg);
    packet.data.insert(packet.data.end(), telegram.userData.begin(), telegram.userData.end());
    PutBe32(packet.data, telegram.sender);
    packet.data.push_back(telegram.status);
    packet.optional.push_back(telegram.subTelegrams);
    PutBe32(packet.optional, telegram.destination);
    packet.optional.push_back(telegram.dbm);
    packet.optional.push_back(telegram.security);
    return packet;
}

std::optional<RadioTelegram> ParseRadioPacket(const Esp3Packet& packet)
{
    // The data block needs RORG, four sender bytes and a status, so at least 6 bytes. The optional
    // block must be exactly 7: subtelegram count, a 4-byte destination, dBm and security.
    if (packet.type != kRadioErp1 || packet.data.size() < 6 || packet.optional.size() != 7)
        return std::nullopt;
    RadioTelegram t;
    const size_t dl = packet.data.size();
    t.rorg = packet.data[0];
    // User data is whatever lies between RORG and the sender; 10 data bytes leave 4.
    t.userData.assign(packet.data.begin() + 1, packet.data.end() - 5);
    t.sender = GetBe32(packet.data, dl - 5);
    t.status = packet.data[dl - 1];
    t.subTelegrams = packet.optional[0];
    t.destination = GetBe32(packet.optional, 1);
    t.dbm = packet.optional[5];
    t.security = packet.optional[6];
    return t;
}

Esp3Packet MakeResponse(uint8_t returnCode, std::span<const uint8_t> more)
{
    // The return code comes first, then any extra bytes; the optional block stays empty.
    Esp3Packet packet;
    packet.type = kResponse;
    packet.data.push_back(returnCode);
    packet.data.insert(packet.data.end(), more.begin(), more.end());
    return packet;
}

} // namespace sim
