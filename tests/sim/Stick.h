#pragma once
// The USB stick's ESP3 firmware: answers the common commands the program uses, acknowledges radio
// packets and turns telegrams heard on air into the packets it hands the PC.

#include "sim/Esp3.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace sim {

// Common command codes.
enum StickCommand : uint8_t {
    kCoWrReset = 2,
    kCoRdVersion = 3,
    kCoWrIdBase = 7,
};

// Return codes.
enum ReturnCode : uint8_t {
    kRetOk = 0x00,
    kRetNotSupported = 0x02,
    kRetWrongParam = 0x03,
    kRetBaseIdOutOfRange = 0x90,
    kRetBaseIdMaxReached = 0x91,
};

constexpr uint32_t kBaseIdFirst = 0xFF800000;
constexpr uint32_t kBaseIdLast = 0xFFFFFF80;
constexpr int kBaseIdChangesAllowed = 10;

struct StickOutput {
    std::vector<Esp3Packet> toPc;
    std::vector<RadioTelegram> onAir;
};

class Stick {
  public:
    uint32_t chipId = 0x0184A23F;
    uint32_t baseId = 0xFF9A2B00;
    int baseIdChanges = 0;
    // Return codes the next base-ID writes get instead of the stick's own verdict; a scripted 0
    // still changes the ID.
    std::deque<uint8_t> scriptedBaseIdReturns;
    int resets = 0;
    std::string appDescription = "GATEWAYCTRL";

    // Every good packet the PC sent, in order.
    std::vector<Esp3Packet> received;

    StickOutput Handle(const Esp3Packet& packet);

    // The packet the PC gets for a telegram the stick heard.
    Esp3Packet Deliver(const RadioTelegram& telegram) const { return MakeRadioPacket(telegram); }

    Esp3Packet VersionAnswer() const;
};

} // namespace sim
