#pragma once
// ESP3 packets as the stick sends them, for the decoder and telegram tests.

#include "link/Crc8.h"
#include "link/RadioTelegram.h"
#include "link/RxRing.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace esp3test {

inline std::vector<uint8_t> Packet(uint8_t type, const std::vector<uint8_t>& data,
                                   const std::vector<uint8_t>& optional = {})
{
    std::vector<uint8_t> p{0x55,
                           static_cast<uint8_t>(data.size() >> 8),
                           static_cast<uint8_t>(data.size()),
                           static_cast<uint8_t>(optional.size()),
                           type,
                           0};
    p[5] = enocean::Crc8(std::span(p).subspan(1, 4));
    p.insert(p.end(), data.begin(), data.end());
    p.insert(p.end(), optional.begin(), optional.end());
    p.push_back(enocean::Crc8(std::span(p).subspan(6)));
    return p;
}

inline void PutBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The read-version answer: return code, then chip ID at packet bytes 15 to 18.
inline std::vector<uint8_t> VersionAnswer(uint32_t chipId, uint8_t returnCode = 0)
{
    std::vector<uint8_t> data{returnCode, 2, 1, 0, 0, 2, 1, 0, 0};
    PutBigEndian(data, chipId);
    data.resize(33, 'x');
    return Packet(2, data);
}

inline std::vector<uint8_t> OneByteResponse(uint8_t returnCode)
{
    return Packet(2, {returnCode});
}

// A controller telegram (RORG 0xD1) as the stick delivers it; the payload is
// padded with zeros to its 9 bytes.
inline std::vector<uint8_t> ControllerTelegram(std::vector<uint8_t> payload, uint32_t sender,
                                               uint32_t destination, uint8_t signal = 0x40, uint8_t status = 0x00)
{
    payload.resize(9);
    std::vector<uint8_t> data{0xD1};
    data.insert(data.end(), payload.begin(), payload.end());
    PutBigEndian(data, sender);
    data.push_back(status);
    std::vector<uint8_t> optional{0x01};
    PutBigEndian(optional, destination);
    optional.push_back(signal);
    optional.push_back(0x00);
    return Packet(1, data, optional);
}

inline std::vector<uint8_t> PushButtonTelegram(uint8_t rocker, uint32_t sender, uint8_t signal = 0x40,
                                               uint8_t status = 0x30)
{
    std::vector<uint8_t> data{0xF6, rocker};
    PutBigEndian(data, sender);
    data.push_back(status);
    std::vector<uint8_t> optional{0x01};
    PutBigEndian(optional, 0xFFFFFFFF);
    optional.push_back(signal);
    optional.push_back(0x00);
    return Packet(1, data, optional);
}

// Payload with byte 8 the CRC-8 of bytes 0 to 7.
inline std::vector<uint8_t> SealedPayload(std::vector<uint8_t> payload)
{
    payload.resize(9);
    payload[8] = enocean::Crc8(std::span(payload).first(8));
    return payload;
}

inline void Fill(enocean::RxRing& ring, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        ring.RxPut(b);
}

// The list rules over lines a test holds, through an index made from them.
inline enocean::ListUpdate AnnouncementListUpdate(const std::vector<std::string>& lines,
                                                  const std::string& idText)
{
    enocean::KnownIdIndex index;
    index.Assign(lines);
    return enocean::AnnouncementListUpdate(index, idText);
}

inline enocean::ListUpdate ButtonListUpdate(const std::vector<std::string>& lines,
                                            const enocean::RadioTelegram& telegram)
{
    enocean::KnownIdIndex index(enocean::ButtonIdTextLength);
    index.Assign(lines);
    return enocean::ButtonListUpdate(index, telegram);
}

} // namespace esp3test
