#pragma once
// A DALI bus behind a controller: control gear on 16-bit forward frames (IEC 62386-102) and
// sensors on 24-bit frames, which this installation addresses as 0xFF followed by the same two
// bytes a control gear would get. Both kinds share one state machine.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace sim {

constexpr uint8_t kNoShortAddress = 255;
constexpr uint8_t kNotInScene = 255;
// Memory bank 0 location at which a sensor keeps its type.
constexpr uint8_t kSensorTypeLocation = 15;

struct DaliUnit {
    bool isSensor = false;
    // An unplugged unit neither hears nor answers.
    bool connected = true;
    // Faults of one unit: it never takes an address from PROGRAM SHORT
    // ADDRESS, or misses the first so many meant for it; it answers COMPARE
    // but no query.
    bool ignoresProgramShortAddress = false;
    int programShortAddressesToMiss = 0;
    bool answersOnlyCompare = false;

    uint8_t shortAddress = kNoShortAddress;
    uint32_t randomAddress = 0xFFFFFF;
    uint32_t searchAddress = 0xFFFFFF;
    bool initialising = false;
    bool withdrawn = false;

    uint8_t dtr0 = 0;
    uint8_t dtr1 = 0;
    uint8_t dtr2 = 0;

    uint8_t actualLevel = 254;
    uint8_t lastActiveLevel = 254;
    uint8_t powerOnLevel = 254;
    uint8_t systemFailureLevel = 254;
    uint8_t minLevel = 1;
    uint8_t maxLevel = 254;
    uint8_t fadeTime = 0;
    uint8_t fadeRate = 7;
    uint8_t physicalMinLevel = 1;
    uint8_t operatingMode = 0;
    uint8_t deviceType = 6;
    uint8_t versionNumber = 1;

    uint16_t groups = 0;
    std::array<uint8_t, 16> scenes{};

    bool lampFailure = false;
    bool powerFailure = true;

    // Memory banks read with DTR1 = bank and DTR0 = location; bank 0 location 0 holds its last
    // location.
    std::vector<std::vector<uint8_t>> memoryBanks;

    // Results the next RANDOMISE commands draw, before the bus's generator takes over; lets a
    // test give two units the same random address.
    std::deque<uint32_t> nextRandom;

    DaliUnit();

    // A sensor's indicator is lit while its level is above 0.
    bool IndicatorOn() const { return actualLevel != 0; }
    uint8_t SensorType() const;
    void SetSensorType(uint8_t type);
    bool InGroup(int g) const { return (groups >> g) & 1; }
    bool InResetState() const;
};

struct BusFrame {
    uint32_t value = 0;
    uint8_t bits = 0;
    double timeMs = 0;
    // False for the first half of a send-twice command and for a single one.
    bool executed = true;
};

struct BackwardFrame {
    int answers = 0;   // units that answered; more than one collide on the wire
    uint8_t value = 0; // the answer when exactly one unit answered
};

// Is this 16-bit (or 24-bit, leading 0xFF) frame the one with this first byte,
// e.g. 0xA9 for COMPARE or 0xB7 for PROGRAM SHORT ADDRESS.
inline bool IsSpecialFrame(const BusFrame& f, uint8_t firstByte)
{
    return (f.bits == 16 || (f.bits == 24 && (f.value >> 16) == 0xFF)) && uint8_t(f.value >> 8) == firstByte;
}

class DaliBus {
  public:
    explicit DaliBus(uint32_t seed = 1) : rng_(seed) {}

    // Stable references: units are appended, never removed.
    std::deque<DaliUnit> gear;
    std::deque<DaliUnit> sensors;
    std::vector<BusFrame> log;
    // Called after every frame on the wire has been acted on, so a test can
    // change the bus (or the faults) mid-run. Runs with the model locked.
    std::function<void(const BusFrame&, const BackwardFrame&)> onFrame;

    DaliUnit& AddGear(uint8_t shortAddress = kNoShortAddress, uint32_t randomAddress = 0xFFFFFF);
    DaliUnit& AddSensor(uint8_t shortAddress, uint32_t randomAddress, uint8_t type);

    // One forward frame on the wire at the given time (milliseconds, any monotonic origin).
    // Configuration commands, INITIALISE and RANDOMISE act only on the second of two identical
    // frames within 100 ms with nothing in between.
    BackwardFrame Transmit(uint32_t frame, uint8_t bits, double timeMs);

    // Every control gear back to its reset state (levels, settings, groups,
    // scenes, random address) as the DALI RESET command leaves it; short
    // addresses stay, as on an installation reset before it is written again.
    void ResetGear();

    // Units at a short address, for tests.
    std::vector<DaliUnit*> GearAt(uint8_t shortAddress);
    std::vector<DaliUnit*> SensorsAt(uint8_t shortAddress);

  private:
    BackwardFrame Act(std::deque<DaliUnit>& units, uint8_t a, uint8_t op);

    std::mt19937 rng_;
    bool havePending_ = false;
    uint32_t pendingFrame_ = 0;
    uint8_t pendingBits_ = 0;
    double pendingTime_ = 0;
};

} // namespace sim
