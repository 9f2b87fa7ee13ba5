#pragma once
// Reads DALI command payloads back into catalogue terms, so tests can assert the order of
// commands as names rather than bytes: "QControlGear s 5", "SetDTR 254", "DAPC b 170".

#include "dali/DaliCatalogue.h"
#include "sim/Controller.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct DecodedCommand {
    std::string name;
    char mode = '-';  // 's', 'g', 'b', or '-' for a command without an address
    int address = -1; // short address or group; -1 for broadcast and no address
    int data = -1;    // the data byte of a command that takes one, else -1

    // name, then " s 5" / " g 3" / " b" for an address, then " <data>" for data.
    std::string Text() const;
};

// The catalogue command a DALI command payload (type 0x00) carries; nothing when none fits. Of
// several that fit, the one with the smallest data range wins, then the first in the catalogue.
std::optional<DecodedCommand> DecodeDaliCommand(const dali::DaliCMDListItem* catalogue,
                                                const Payload& payload);

// Every payload as Text(); "?" plus the bytes for one nothing fits.
std::vector<std::string> DecodeDaliCommands(const dali::DaliCMDListItem* catalogue,
                                            const std::vector<Payload>& payloads);

} // namespace sim
