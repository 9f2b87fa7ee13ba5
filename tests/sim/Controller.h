#pragma once
// A wireless DALI controller: takes 9-byte radio payloads addressed to its ID, puts DALI command
// messages on its bus and answers each with the frame echoed, a status and a value; keeps every
// configuration message so tests can read them back.

#include "sim/DaliBus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

using Payload = std::array<uint8_t, 9>;

// Payload byte 0 of the messages a controller knows.
enum MessageType : uint8_t {
    kDaliCommand = 0x00,
    kButtonEntry = 0x02,
    kAnnouncement = 0x06,
    kTimerEntry = 0x0A,
    kSensorConfig = 0x0B,
    kStartupTimer = 0x0C,
};

// Status byte of an answer.
enum AnswerStatus : uint8_t {
    kBackwardFrame = 1, // byte 7 holds the answer
    kSentNoAnswerExpected = 2,
    kNoAnswer = 3,
    kCollision = 4, // several units answered at once
};

// What the controller keeps of its configuration messages. Each push-button
// entry binds one key of one push-button to one DALI frame.
struct ButtonEntry {
    uint8_t key = 0;
    uint32_t buttonId = 0;
    uint8_t address = 0;
    uint8_t command = 0;
    bool operator==(const ButtonEntry&) const = default;
};
struct TimerEntry {
    std::array<uint8_t, 3> sources{};
    uint8_t halfMinutes = 0;
    uint8_t address = 0;
    uint8_t command = 0;
    bool operator==(const TimerEntry&) const = default;
};
struct StartupTimerEntry {
    uint32_t seconds = 0; // 0xFFFFFFFF: disabled
    uint8_t address = 0;
    uint8_t command = 0;
    bool operator==(const StartupTimerEntry&) const = default;
};
struct SensorEntry {
    uint8_t halfMinutes = 0;
    uint8_t movementAddress = 0;
    uint8_t movementCommand = 0;
    uint8_t afterTimeAddress = 0;
    uint8_t afterTimeCommand = 0;
    bool operator==(const SensorEntry&) const = default;
};

constexpr int kButtonEntries = 20;
constexpr int kTimerEntries = 8;
constexpr int kStartupTimerEntries = 4;
constexpr int kSensorSlots = 64;

// The forward frame a DALI command message carries (its bytes 3 on, lowest
// first); nothing for another message or a bit count the bus does not know.
std::optional<uint32_t> ForwardFrameOf(const Payload& p);

// Sets byte 8 to the CRC-8 of bytes 0 to 7.
void SealPayload(Payload& p);
bool PayloadCrcOk(const Payload& p);

class Controller {
  public:
    explicit Controller(uint32_t id, uint32_t seed = 1) : id(id), bus(seed) {}

    uint32_t id;
    // Signal strength at the stick, as a positive number of -dBm.
    uint8_t signal = 60;
    DaliBus bus;

    std::vector<Payload> commands;       // every DALI command message taken
    std::vector<Payload> configMessages; // types 0x02, 0x0A, 0x0B, 0x0C, in arrival order
    std::vector<Payload> otherMessages;  // any other type
    size_t badPayloads = 0;              // dropped for a wrong payload CRC
    std::vector<double> configTimes;     // arrival time of each configuration message

    // The entry tables. A message whose content bytes are all 0xFF clears its
    // entry; one that names no entry of the tables is kept in rejected.
    std::array<std::optional<ButtonEntry>, kButtonEntries> buttonEntries;
    std::array<std::optional<TimerEntry>, kTimerEntries> timerEntries;
    std::array<std::optional<StartupTimerEntry>, kStartupTimerEntries> startupTimers;
    std::array<std::optional<SensorEntry>, kSensorSlots> sensorEntries;
    std::vector<Payload> rejected;

    // True when no entry of any table is set.
    bool TablesEmpty() const;

    // One received payload; the answer to send back, if any.
    std::optional<Payload> Receive(const Payload& payload, double timeMs);

    Payload Announcement() const;

    // Configuration messages of one type, for tests.
    std::vector<Payload> ConfigMessages(uint8_t type) const;

  private:
    // Puts a configuration message into the entry tables.
    void Configure(const Payload& payload);
};

} // namespace sim
