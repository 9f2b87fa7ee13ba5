/*
 * Simulates a controller that takes payloads whose byte 8 is a CRC8 of bytes 0–7. Receive drops
 * payloads with a bad CRC and records configuration types with their times, applying them through
 * Configure to four optional-entry tables. It sets other types aside and turns command payloads
 * with a valid 16- or 24-bit forward frame into bus transmissions. The result is a sealed payload
 * that echoes the frame and reports the backward-frame outcome. Rejected entries and all recorded
 * messages stay in the object for inspection.
 */
#include "sim/Controller.h"

#include "sim/Esp3.h"

#include <span>

namespace sim {

namespace {

// Time the second copy of a send-twice frame follows the first: two frames and the settling time
// between them, well inside the 100 ms the gear allows.
constexpr double kRepeatGapMs = 22.0;

} // namespace

void SealPayload(Payload& p)
{
    // This must run after the content bytes are final, as Receive and Announcement do.
    p[8] = Crc8(std::span(p).first(8));
}

bool PayloadCrcOk(const Payload& p)
{
    return p[8] == Crc8(std::span(p).first(8));
}

std::optional<uint32_t> ForwardFrameOf(const Payload& p)
{
    // Byte 1 must have its top three bits equal to 001, with a bit count of 16 or 24 in the low
    // five. Frame bytes start at byte 3, low first: 24 bits with bytes 01 02 03 give 0x030201. The
    // CRC is not checked here.
    const uint8_t bits = p[1] & 0x1F;
    if (p[0] != kDaliCommand || (p[1] & 0xE0) != 0x20 || (bits != 16 && bits != 24)) return std::nullopt;
    uint32_t frame = 0;
    for (int i = 0; i < bits / 8; ++i)
        frame |= uint32_t(p[3 + i]) << (8 * i);
    return frame;
}

std::optional<Payload> Controller::Receive(const Payload& payload, double timeMs)
{
    if (!PayloadCrcOk(payload)) {
        ++badPayloads;
        return std::nullopt;
    }
    switch (payload[0]) {
    case kDaliCommand:
        break;
    case kButtonEntry:
    case kTimerEntry:
    case kSensorConfig:
    case kStartupTimer:
        configMessages.push_back(payload);
        // The time is stored at the same index as its message.
        configTimes.push_back(timeMs);
        Configure(payload);
        return std::nullopt;
    default:
        otherMessages.push_back(payload);
        return std::nullopt;
    }

    // Recording happens before the shape check, so unsendable commands are kept too.
    commands.push_back(payload);
    const uint8_t bits = payload[1] & 0x1F;
    // Only 16- and 24-bit forward frames exist on this bus; anything else cannot be sent.
    if ((payload[1] & 0xE0) != 0x20 || (bits != 16 && bits != 24)) return std::nullopt;
    const int n = bits / 8;
    uint32_t frame = 0;
    for (int i = 0; i < n; ++i)
        frame |= uint32_t(payload[3 + i]) << (8 * i);
    const bool answerExpected = payload[2] & 0x80;
    const bool sendTwice = payload[2] & 0x40;

    BackwardFrame back = bus.Transmit(frame, bits, timeMs);
    // Only the second copy's backward frame is reported.
    if (sendTwice) back = bus.Transmit(frame, bits, timeMs + kRepeatGapMs);

    Payload answer{};
    answer[0] = kDaliCommand;
    answer[1] = uint8_t(0x20 | bits);
    answer[2] = payload[2];
    for (int i = 0; i < n; ++i)
        answer[3 + i] = payload[3 + i];
    // The status goes in byte 6, and a backward value goes in byte 7, which otherwise stays 0.
    if (!answerExpected) {
        answer[6] = kSentNoAnswerExpected;
    } else if (back.answers == 0) {
        answer[6] = kNoAnswer;
    } else if (back.answers == 1) {
        answer[6] = kBackwardFrame;
        answer[7] = back.value;
    } else {
        answer[6] = kCollision;
    }
    SealPayload(answer);
    return answer;
}

namespace {

// Content bytes from..7 all 0xFF: the clearing form.
bool Clears(const Payload& p, int from)
{
    for (int i = from; i < 8; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

uint32_t LowFirst32(const Payload& p, int at)
{
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

template <class Table, class Entry>
bool Store(Table& table, size_t index, bool clear, const Entry& entry)
{
    // An index outside the table makes the caller add the payload to rejected. Clearing empties
    // the slot instead of storing the entry.
    if (index >= table.size()) return false;
    if (clear)
        table[index].reset();
    else
        table[index] = entry;
    return true;
}

} // namespace

void Controller::Configure(const Payload& p)
{
    bool taken = false;
    switch (p[0]) {
    case kButtonEntry:
        // Byte 1 packs the index into its top six bits and a two-bit value into its low bits, so
        // 0x0D gives index 3 and value 1.
        taken = Store(buttonEntries, p[1] >> 2, Clears(p, 2),
                      ButtonEntry{uint8_t(p[1] & 3), LowFirst32(p, 2), p[6], p[7]});
        break;
    case kTimerEntry:
        taken = Store(timerEntries, p[1], Clears(p, 2), TimerEntry{{p[2], p[3], p[4]}, p[5], p[6], p[7]});
        break;
    case kStartupTimer:
        taken = Store(startupTimers, p[1], Clears(p, 2), StartupTimerEntry{LowFirst32(p, 2), p[6], p[7]});
        break;
    case kSensorConfig:
        // Sensor entries are taken only when byte 1 is 0. The index comes from byte 2, and
        // clearing checks bytes 3–7.
        taken = p[1] == 0 && Store(sensorEntries, p[2], Clears(p, 3), SensorEntry{p[3], p[4], p[5], p[6], p[7]});
        break;
    default:
        break;
    }
    if (!taken) rejected.push_back(p);
}

bool Controller::TablesEmpty() const
{
    auto empty = [](const auto& table) {
        for (const auto& entry : table)
            if (entry) return false;
        return true;
    };
    return empty(buttonEntries) && empty(timerEntries) && empty(startupTimers) && empty(sensorEntries);
}

Payload Controller::Announcement() const
{
    Payload p{};
    p[0] = kAnnouncement;
    // Only bytes 0 and 1 are set before sealing; the rest stay 0.
    p[1] = kAnnouncement;
    SealPayload(p);
    return p;
}

std::vector<Payload> Controller::ConfigMessages(uint8_t type) const
{
    std::vector<Payload> out;
    for (const Payload& p : configMessages)
        if (p[0] == type) out.push_back(p);
    return out;
}

} // namespace sim
