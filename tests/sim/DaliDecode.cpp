/*
 * Turns a DALI command payload back into a catalogue entry. DecodeDaliCommand rebuilds the frame
 * value from the payload's low-first bytes and tries each catalogue frame with the same bit count
 * through Match. It keeps the fit with the smallest data range. Match compares frames without an
 * address directly against Base, and tries addressed ones as broadcast, then short address, then
 * group. DecodeDaliCommands renders each payload as Text or as "?" plus its bytes in hex.
 */
#include "sim/DaliDecode.h"

#include <cstdio>

namespace sim {

namespace {

struct Fit {
    DecodedCommand command;
    // The DMax of the matching catalogue frame, used to choose between fits.
    int dataRange = 0;
};

// Whether value - base is data within 0..dmax (no data when dmax is 0).
bool DataFits(int64_t rest, int32_t dmax, int& data)
{
    // With dmax 0 only an exact match fits, and data is reported as -1.
    if (rest < 0 || rest > dmax) return false;
    data = dmax > 0 ? int(rest) : -1;
    return true;
}

std::optional<DecodedCommand> Match(const dali::DaliCMDFrame& f, uint32_t value)
{
    DecodedCommand c;
    c.name = f.Cmd;
    int data = -1;
    if (f.AMult == 0) {
        if (!DataFits(int64_t(value) - f.Base, f.DMax, data)) return std::nullopt;
        c.data = data;
        return c;
    }
    // The broadcast form sits 0xFE00 above Base.
    if (DataFits(int64_t(value) - 0xFE00 - f.Base, f.DMax, data)) {
        c.mode = 'b';
        c.data = data;
        return c;
    }
    for (const char mode : {'s', 'g'}) {
        // Group forms sit 0x8000 above short ones. With Base 0x0100, AMult 0x200, DMax 0 and value
        // 0x0B00, rest is 0x0A00, giving address 5 and remainder 0, so the result is "s 5".
        const int64_t rest = int64_t(value) - f.Base - (mode == 'g' ? 0x8000 : 0);
        if (rest < 0) continue;
        const int64_t address = rest / f.AMult;
        if (address > (mode == 's' ? 63 : 15)) continue;
        if (!DataFits(rest - address * f.AMult, f.DMax, data)) continue;
        c.mode = mode;
        c.address = int(address);
        c.data = data;
        return c;
    }
    return std::nullopt;
}

} // namespace

std::string DecodedCommand::Text() const
{
    std::string text = name;
    if (mode != '-') text += std::string(" ") + mode;
    if (mode == 's' || mode == 'g') text += " " + std::to_string(address);
    if (data >= 0) text += " " + std::to_string(data);
    return text;
}

std::optional<DecodedCommand> DecodeDaliCommand(const dali::DaliCMDListItem* catalogue,
                                                const Payload& payload)
{
    if (payload[0] != kDaliCommand) return std::nullopt;
    const int bits = payload[1] & 0x1F;
    // The low five bits of byte 1 give the bit count; 16 bits read bytes 3 and 4.
    const int n = (bits + 7) / 8;
    uint32_t value = 0;
    for (int i = 0; i < n && i < 5; ++i)
        value |= uint32_t(payload[3 + i]) << (8 * i);
    // The list runs in reverse catalogue order: the last fit seen is the first in the catalogue.
    std::optional<Fit> best;
    for (const dali::DaliCMDListItem* node = catalogue; node; node = node->Next.get()) {
        const dali::DaliCMDFrame& f = node->Frame;
        if (f.Bits != bits || f.Cmd.empty()) continue;
        auto c = Match(f, value);
        // With <= a later node of equal range replaces the earlier one, which makes it the earlier
        // catalogue entry.
        if (c && (!best || f.DMax <= best->dataRange)) best = Fit{*c, f.DMax};
    }
    if (!best) return std::nullopt;
    return best->command;
}

std::vector<std::string> DecodeDaliCommands(const dali::DaliCMDListItem* catalogue,
                                            const std::vector<Payload>& payloads)
{
    std::vector<std::string> out;
    for (const Payload& p : payloads) {
        if (auto c = DecodeDaliCommand(catalogue, p)) {
            out.push_back(c->Text());
            continue;
        }
        // Nothing fits, so the text is "?" followed by all nine bytes as two hex digits each.
        std::string text = "?";
        for (uint8_t b : p) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            text += hex;
        }
        out.push_back(text);
    }
    return out;
}

} // namespace sim
