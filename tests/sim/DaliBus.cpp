/*
 * Simulates the DALI units behind one controller. Transmit sorts each forward frame by kind: 16
 * bits go to the control gear, and 24 bits with a top byte of 0xFF go to the sensors. It then runs
 * the send-twice check, logs the frame and hands an executed frame to Act. Act walks every
 * connected unit of that kind: special commands are handled by first byte, even address bytes set
 * a level directly, and odd address bytes go through Command. Answers are counted over all units,
 * and a value is reported only when exactly one unit answered. Both kinds share one pending
 * send-twice pair, so frames must be transmitted in wire order.
 */
#include "sim/DaliBus.h"

#include <algorithm>
#include <optional>

namespace sim {

namespace {

// The byte a query answers with for yes; a no gives no answer at all, as YesIf shows.
constexpr uint8_t kYes = 0xFF;
// A second identical copy arriving later than this after the first starts a new pair instead of
// executing.
constexpr double kTwiceWindowMs = 100.0;

// Special commands: first byte 0xA1 to 0xCB, odd.
bool IsSpecial(uint8_t a)
{
    // Odd bytes 0xA1, 0xA3 up to 0xCB; for example 0xA9 qualifies, while 0xA8 and 0xCD do not.
    return a >= 0xA1 && a <= 0xCB && (a & 1);
}
// 0xA0 to 0xFB that are not special commands carry nothing any unit acts on.
bool IsReserved(uint8_t a)
{
    return a >= 0xA0 && a <= 0xFB && !IsSpecial(a);
}

// Among special commands only 0xA5 and 0xA7 need a second copy. Commands 32 to 129 behind an odd
// address byte also need one, while direct level frames (even byte) and reserved bytes never do.
bool NeedsTwice(uint8_t a, uint8_t op)
{
    if (IsSpecial(a)) return a == 0xA5 || a == 0xA7; // INITIALISE, RANDOMISE
    if (IsReserved(a) || (a & 1) == 0) return false;
    return op >= 32 && op <= 129;
}

// 0x00-0x7F carry a short address in bits 1-6 (0x0B gives 5), 0x80-0x9F a group in bits 1-4,
// 0xFC/0xFD mean units without a short address, and 0xFE/0xFF mean every unit; 0xA0-0xFB match no
// unit here.
bool Addressed(const DaliUnit& u, uint8_t a)
{
    if (a <= 0x7F) return u.shortAddress == (a >> 1);
    if (a <= 0x9F) return u.InGroup((a >> 1) & 0x0F);
    if (a == 0xFC || a == 0xFD) return u.shortAddress == kNoShortAddress;
    return a == 0xFE || a == 0xFF;
}

// The short address a program-short-address style data byte names: 0AAAAAA1 sets one, 0xFF
// deletes it; anything else is ignored.
std::optional<uint8_t> ShortAddressFromData(uint8_t d)
{
    // For example 0x0B has bit 7 clear and bit 0 set, so it names address 5; 0x0A and 0x8B return
    // nothing.
    if (d == 0xFF) return kNoShortAddress;
    if ((d & 0x81) == 0x01) return uint8_t((d >> 1) & 0x3F);
    return std::nullopt;
}

// Any level change clears the power-failure flag. A nonzero level is raised to min and then
// lowered to max, so max wins when a test set min above it. lastActiveLevel keeps only nonzero
// levels, which is what command 10 goes back to.
void SetArc(DaliUnit& u, uint8_t level)
{
    u.powerFailure = false;
    if (level == 0) {
        u.actualLevel = 0;
        return;
    }
    // Written out rather than std::clamp: a test may set min above max directly.
    if (level < u.minLevel) level = u.minLevel;
    if (level > u.maxLevel) level = u.maxLevel;
    u.actualLevel = level;
    u.lastActiveLevel = level;
}

// A sensor's level is left alone so its indicator does not light. Short address, DTRs, operating
// mode and last active level are kept.
void Reset(DaliUnit& u)
{
    if (!u.isSensor) u.actualLevel = 254;
    u.powerOnLevel = 254;
    u.systemFailureLevel = 254;
    u.minLevel = u.physicalMinLevel;
    u.maxLevel = 254;
    u.fadeRate = 7;
    u.fadeTime = 0;
    u.searchAddress = 0xFFFFFF;
    u.randomAddress = 0xFFFFFF;
    u.groups = 0;
    u.scenes.fill(kNotInScene);
    u.powerFailure = false;
}

std::optional<uint8_t> YesIf(bool b)
{
    if (b) return kYes;
    return std::nullopt;
}

// Gives no answer when DTR1 or DTR0 falls outside the banks, but DTR0 still advances, stopping at
// 0xFF, so repeated reads walk through a bank.
std::optional<uint8_t> ReadMemory(DaliUnit& u)
{
    std::optional<uint8_t> answer;
    if (u.dtr1 < u.memoryBanks.size() && u.dtr0 < u.memoryBanks[u.dtr1].size())
        answer = u.memoryBanks[u.dtr1][u.dtr0];
    if (u.dtr0 < 0xFF) ++u.dtr0;
    return answer;
}

// Numbered commands for a unit the address byte selects. Queries return their answer byte and
// other commands return nothing; ranged commands (scenes, groups) fall out of the switch to the
// checks at the end.
std::optional<uint8_t> Command(DaliUnit& u, uint8_t op)
{
    switch (op) {
    case 0:
        SetArc(u, 0);
        return {};
    case 1: // UP and STEP UP: one step, never from off
    case 3:
        if (u.actualLevel != 0 && u.actualLevel < u.maxLevel) SetArc(u, u.actualLevel + 1);
        return {};
    case 2: // DOWN and STEP DOWN: one step, never to off
    case 4:
        // Off stays off, because level 0 is never above a minLevel of at least 1.
        if (u.actualLevel > u.minLevel) SetArc(u, u.actualLevel - 1);
        return {};
    case 5:
        SetArc(u, u.maxLevel);
        return {};
    case 6:
        SetArc(u, u.minLevel);
        return {};
    case 7: // STEP DOWN AND OFF
        if (u.actualLevel != 0) SetArc(u, u.actualLevel <= u.minLevel ? 0 : u.actualLevel - 1);
        return {};
    case 8: // ON AND STEP UP
        // From off this goes to min; otherwise it goes one step up, capped at max.
        SetArc(u, u.actualLevel == 0 ? u.minLevel : std::min<int>(u.actualLevel + 1, u.maxLevel));
        return {};
    case 10:
        SetArc(u, u.lastActiveLevel);
        return {};
    case 32:
        Reset(u);
        return {};
    case 33:
        u.dtr0 = u.actualLevel;
        return {};
    case 35:
        u.operatingMode = u.dtr0;
        return {};
    case 42:
        // DTR0 is capped at 254 and raised to min. A level above the new max is lowered directly,
        // not through SetArc, so lastActiveLevel and the power-failure flag stay as they were.
        u.maxLevel = std::max<uint8_t>(std::min<uint8_t>(u.dtr0, 254), u.minLevel);
        if (u.actualLevel > u.maxLevel) u.actualLevel = u.maxLevel;
        return {};
    case 43:
        // DTR0 is raised to the physical minimum and capped at max; a lit level below the new min
        // is raised, and off stays off.
        u.minLevel = std::min(std::max(u.dtr0, u.physicalMinLevel), u.maxLevel);
        if (u.actualLevel != 0 && u.actualLevel < u.minLevel) u.actualLevel = u.minLevel;
        return {};
    case 44:
        u.systemFailureLevel = u.dtr0;
        return {};
    case 45:
        u.powerOnLevel = u.dtr0;
        return {};
    case 46:
        u.fadeTime = std::min<uint8_t>(u.dtr0, 15);
        return {};
    case 47:
        u.fadeRate = u.dtr0 == 0 ? 1 : std::min<uint8_t>(u.dtr0, 15);
        return {};
    case 128:
        if (auto a = ShortAddressFromData(u.dtr0)) u.shortAddress = *a;
        return {};
    case 144: {
        // A freshly constructed unit with no short address reads 0x04|0x20|0x40|0x80 = 0xE4: lamp
        // on, reset state, no address and power failure.
        uint8_t s = 0;
        if (u.lampFailure) s |= 0x02;
        if (u.actualLevel != 0) s |= 0x04;
        if (u.InResetState()) s |= 0x20;
        if (u.shortAddress == kNoShortAddress) s |= 0x40;
        if (u.powerFailure) s |= 0x80;
        return s;
    }
    case 145:
        return kYes;
    case 146:
        return YesIf(u.lampFailure);
    case 147:
        return YesIf(u.actualLevel != 0);
    case 149:
        return YesIf(u.InResetState());
    case 150:
        return YesIf(u.shortAddress == kNoShortAddress);
    case 151:
        return u.versionNumber;
    case 152:
        return u.dtr0;
    case 153:
        return u.deviceType;
    case 154:
        return u.physicalMinLevel;
    case 155:
        return YesIf(u.powerFailure);
    case 156:
        return u.dtr1;
    case 157:
        return u.dtr2;
    case 158:
        return u.operatingMode;
    case 160:
        return u.actualLevel;
    case 161:
        return u.maxLevel;
    case 162:
        return u.minLevel;
    case 163:
        return u.powerOnLevel;
    case 164:
        return u.systemFailureLevel;
    case 165:
        // Fade time in the high nibble and fade rate in the low one; the defaults 0 and 7 give
        // 0x07.
        return uint8_t(u.fadeTime << 4 | u.fadeRate);
    case 192:
        return uint8_t(u.groups & 0xFF);
    case 193:
        return uint8_t(u.groups >> 8);
    case 194:
        return uint8_t(u.randomAddress >> 16);
    case 195:
        return uint8_t(u.randomAddress >> 8);
    case 196:
        return uint8_t(u.randomAddress);
    case 197:
        return ReadMemory(u);
    default:
        break;
    }
    // A stored scene level of kNotInScene (255) means the unit ignores that scene.
    if (op >= 16 && op <= 31) {
        if (u.scenes[op - 16] != kNotInScene) SetArc(u, u.scenes[op - 16]);
    } else if (op >= 64 && op <= 79) {
        // 64-79 store DTR0 as a scene level, 80-95 take the unit out of a scene, 96-111 and
        // 112-127 set and clear group bits, and 176-191 read a scene back (255 when not in it).
        u.scenes[op - 64] = u.dtr0;
    } else if (op >= 80 && op <= 95) {
        u.scenes[op - 80] = kNotInScene;
    } else if (op >= 96 && op <= 111) {
        u.groups |= uint16_t(1u << (op - 96));
    } else if (op >= 112 && op <= 127) {
        u.groups &= uint16_t(~(1u << (op - 112)));
    } else if (op >= 176 && op <= 191) {
        return u.scenes[op - 176];
    }
    return {};
}

} // namespace

// One memory bank of 27 bytes, so location 0 holds 26, its last location.
DaliUnit::DaliUnit()
{
    scenes.fill(kNotInScene);
    memoryBanks.assign(1, std::vector<uint8_t>(27, 0));
    memoryBanks[0][0] = 26;
}

// Returns 0 when bank 0 is too short; SetSensorType uses at() and throws instead.
uint8_t DaliUnit::SensorType() const
{
    if (memoryBanks.empty() || memoryBanks[0].size() <= kSensorTypeLocation) return 0;
    return memoryBanks[0][kSensorTypeLocation];
}

void DaliUnit::SetSensorType(uint8_t type)
{
    memoryBanks.at(0).at(kSensorTypeLocation) = type;
}

// A sensor's level is left out of the check because Reset leaves it untouched; short and search
// addresses are not checked.
bool DaliUnit::InResetState() const
{
    return (isSensor || actualLevel == 254) && powerOnLevel == 254 && systemFailureLevel == 254 &&
           minLevel == physicalMinLevel && maxLevel == 254 && fadeRate == 7 && fadeTime == 0 &&
           randomAddress == 0xFFFFFF && groups == 0 &&
           std::all_of(scenes.begin(), scenes.end(), [](uint8_t s) { return s == kNotInScene; });
}

void DaliBus::ResetGear()
{
    for (DaliUnit& u : gear)
        Reset(u);
}

// The deque keeps references valid across emplace_back, so the returned reference survives later
// additions; the random address is cut to 24 bits.
DaliUnit& DaliBus::AddGear(uint8_t shortAddress, uint32_t randomAddress)
{
    DaliUnit& u = gear.emplace_back();
    u.shortAddress = shortAddress;
    u.randomAddress = randomAddress & 0xFFFFFF;
    return u;
}

// A sensor starts at level 0, so its indicator is off.
DaliUnit& DaliBus::AddSensor(uint8_t shortAddress, uint32_t randomAddress, uint8_t type)
{
    DaliUnit& u = sensors.emplace_back();
    u.isSensor = true;
    u.actualLevel = 0;
    u.shortAddress = shortAddress;
    u.randomAddress = randomAddress & 0xFFFFFF;
    u.SetSensorType(type);
    return u;
}

// Several units may share a short address, so this can return more than one pointer.
std::vector<DaliUnit*> DaliBus::GearAt(uint8_t shortAddress)
{
    std::vector<DaliUnit*> out;
    for (auto& u : gear)
        if (u.shortAddress == shortAddress) out.push_back(&u);
    return out;
}

std::vector<DaliUnit*> DaliBus::SensorsAt(uint8_t shortAddress)
{
    std::vector<DaliUnit*> out;
    for (auto& u : sensors)
        if (u.shortAddress == shortAddress) out.push_back(&u);
    return out;
}

// A 24-bit frame without 0xFF on top, or any other bit count, reaches no unit but is still logged
// and still breaks a pending pair.
BackwardFrame DaliBus::Transmit(uint32_t frame, uint8_t bits, double timeMs)
{
    std::deque<DaliUnit>* units = nullptr;
    if (bits == 16) {
        units = &gear;
    } else if (bits == 24 && (frame >> 16) == 0xFF) {
        units = &sensors;
    }
    // For a sensor frame such as 0xFF0B90 these are the low two bytes: address 0x0B (short address
    // 5) and command 0x90 (144, status).
    const uint8_t a = uint8_t(frame >> 8);
    const uint8_t op = uint8_t(frame);

    BusFrame entry{frame, bits, timeMs, true};
    // Any frame on the wire, for whichever kind of unit, breaks a pending send-twice pair.
    if (units && NeedsTwice(a, op)) {
        // Frames at 0 ms and 60 ms: the second executes and clears the pair, and a third copy at
        // 90 ms counts as a new first half.
        const bool second = havePending_ && pendingFrame_ == frame && pendingBits_ == bits &&
                            timeMs - pendingTime_ <= kTwiceWindowMs;
        havePending_ = !second;
        pendingFrame_ = frame;
        pendingBits_ = bits;
        pendingTime_ = timeMs;
        entry.executed = second;
    } else {
        havePending_ = false;
    }
    log.push_back(entry);
    BackwardFrame result;
    // Reserved first bytes are logged but never acted on; a frame that reaches no unit returns
    // zero answers.
    if (units && entry.executed && !IsReserved(a)) result = Act(*units, a, op);
    // The callback sees the unit state after the frame was acted on.
    if (onFrame) onFrame(entry, result);
    return result;
}

BackwardFrame DaliBus::Act(std::deque<DaliUnit>& units, uint8_t a, uint8_t op)
{
    BackwardFrame result;
    for (DaliUnit& u : units) {
        if (!u.connected) continue;
        std::optional<uint8_t> answer;
        if (IsSpecial(a)) {
            switch (a) {
            case 0xA1:
                u.initialising = false;
                u.withdrawn = false;
                break;
            case 0xA3:
                u.dtr0 = op;
                break;
            case 0xA5:
                // Data 0 selects every unit, 0xFF only units without a short address, and 0AAAAAA1
                // only the unit at that address.
                if (op == 0 || (op == 0xFF && u.shortAddress == kNoShortAddress) ||
                    ((op & 0x81) == 0x01 && u.shortAddress == ((op >> 1) & 0x3F))) {
                    u.initialising = true;
                    u.withdrawn = false;
                }
                break;
            // Only during initialisation. Queued nextRandom values come first, then the shared
            // generator, so the drawn addresses depend on the seed and on the order of the units.
            case 0xA7:
                if (!u.initialising) break;
                if (!u.nextRandom.empty()) {
                    u.randomAddress = u.nextRandom.front() & 0xFFFFFF;
                    u.nextRandom.pop_front();
                } else {
                    u.randomAddress = rng_() & 0xFFFFFF;
                }
                break;
            case 0xA9:
                answer = YesIf(u.initialising && !u.withdrawn && u.randomAddress <= u.searchAddress);
                break;
            case 0xAB:
                if (u.initialising && u.randomAddress == u.searchAddress) u.withdrawn = true;
                break;
            case 0xB1:
            case 0xB3:
            case 0xB5:
                if (u.initialising) {
                    // Sets one byte of the search address: 0xB3 with data 0x12 turns 0xFFFFFF into
                    // 0xFF12FF.
                    const int shift = a == 0xB1 ? 16 : a == 0xB3 ? 8 : 0;
                    u.searchAddress = (u.searchAddress & ~(0xFFu << shift)) | uint32_t(op) << shift;
                }
                break;
            case 0xB7:
                if (!u.initialising || u.randomAddress != u.searchAddress || u.ignoresProgramShortAddress)
                    break;
                // Fault injection: the address is not taken until the counter reaches zero.
                if (u.programShortAddressesToMiss > 0) {
                    --u.programShortAddressesToMiss;
                    break;
                }
                if (auto s = ShortAddressFromData(op)) u.shortAddress = *s;
                break;
            case 0xB9:
                answer = YesIf(u.initialising && (op & 0x81) == 0x01 && u.shortAddress == ((op >> 1) & 0x3F));
                break;
            case 0xBB:
                if (u.initialising && !u.withdrawn && u.randomAddress == u.searchAddress)
                    answer = u.shortAddress == kNoShortAddress ? 0xFF : uint8_t(u.shortAddress << 1 | 1);
                break;
            case 0xC3:
                u.dtr1 = op;
                break;
            case 0xC5:
                u.dtr2 = op;
                break;
            default:
                break; // physical selection, device type enable, memory writes, ping
            }
        } else if (Addressed(u, a)) {
            if ((a & 1) == 0) {
                if (op != 0xFF) SetArc(u, op); // 0xFF is the mask: no change
            } else {
                answer = Command(u, op);
            }
        }
        // Such a unit drops every answer except the one to 0xA9.
        if (answer && u.answersOnlyCompare && a != 0xA9) answer.reset();
        if (answer) {
            ++result.answers;
            // Each answer overwrites the value, so it is meaningful only when one unit answered.
            result.value = *answer;
        }
    }
    // Silence and collisions both read 0.
    if (result.answers != 1) result.value = 0;
    return result;
}

} // namespace sim
