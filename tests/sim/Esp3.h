#pragma once
// ESP3 framing as the simulated stick sees it. Written apart from the program's own decoder so
// that the two check each other: a packet only counts here when both CRCs are right.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace sim {

uint8_t Crc8(std::span<const uint8_t> bytes);

enum PacketType : uint8_t {
    kRadioErp1 = 1,
    kResponse = 2,
    kCommonCommand = 5,
};

struct Esp3Packet {
    uint8_t type = 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> optional;
};

// The whole frame: sync byte, header, header CRC, data, optional data, data CRC.
std::vector<uint8_t> EncodeEsp3(const Esp3Packet& packet);

// Byte-stream parser: resynchronises on 0x55 and skips one byte for every header or data CRC that
// does not match, as a stick's firmware does.
class Esp3Reader {
  public:
    void Feed(std::span<const uint8_t> bytes);
    std::optional<Esp3Packet> Next();

    // Bytes thrown away: noise before a sync byte, and sync bytes of frames with a bad CRC.
    size_t SkippedBytes() const { return skipped_; }
    size_t CrcErrors() const { return crcErrors_; }
    size_t Pending() const { return buffer_.size(); }

  private:
    std::deque<uint8_t> buffer_;
    size_t skipped_ = 0;
    size_t crcErrors_ = 0;
};

// An ERP1 radio telegram: RORG, user data, sender, status, then the optional block of the stick.
struct RadioTelegram {
    uint8_t rorg = 0;
    std::vector<uint8_t> userData;
    uint32_t sender = 0;
    uint8_t status = 0;
    uint8_t subTelegrams = 1;
    uint32_t destination = 0xFFFFFFFF;
    uint8_t dbm = 0xFF;
    uint8_t security = 0;
};

Esp3Packet MakeRadioPacket(const RadioTelegram& telegram);
// Empty unless the packet is a radio telegram with the seven optional bytes.
std::optional<RadioTelegram> ParseRadioPacket(const Esp3Packet& packet);

Esp3Packet MakeResponse(uint8_t returnCode, std::span<const uint8_t> more = {});

} // namespace sim
