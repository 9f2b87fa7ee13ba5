#pragma once
// What a received radio telegram (packet type 1) means for the window:
// a controller's answer, a controller announcement, or a push-button press.

#include "link/PacketDecoder.h"
#include "link/RxRing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace enocean {

enum class TelegramKind {
    Ignored,      // another RORG or another length: nothing at all
    Controller,   // a controller telegram that is neither answer nor announcement (the bar still moves)
    Answer,       // from the selected controller to our own ID, payload byte 0 = 0x00
    Announcement, // 06 06 ... to FFFFFFFF
    PushButton,   // rocker telegram
};

struct RadioTelegram {
    TelegramKind kind = TelegramKind::Ignored;
    // Position for the controller signal bar (ProgressBar2) or the push-button
    // signal bar (ProgressBar3); set for every telegram that is not ignored.
    std::optional<int> controllerSignal;
    std::optional<int> buttonSignal;
    uint32_t senderId = 0;
    uint32_t destinationId = 0;

    // Answer: the nine payload bytes (kept whatever their CRC) and whether the CRC is right.
    std::array<uint8_t, 9> answer{};
    bool answerCrcOk = false;

    // Announcement and push-button: "0x" + the sender's eight hex digits.
    std::string idText;

    // Push-button: the rocker byte, the key text ("1".."4", "??"), the list
    // line and the debug line.
    uint8_t rockerByte = 0;
    std::string keyText;
    std::string buttonLine;
    std::string debugLine;
};

// The radio packet at offset 0 of the ring. selectedControllerId is the value
// of the controller-ID field (0 with none selected).
RadioTelegram ClassifyRadioTelegram(const RxRing& ring, const PacketInfo& packet, uint32_t stickOwnId,
                                    uint32_t selectedControllerId);

// Bar position 0..100 for a received signal byte (minus that many dBm); a
// signal weaker than -100 dBm shows an empty bar.
int SignalBarPosition(uint8_t signalByte);

// "1" to "4" for the pressed rocker positions, "??" for anything else.
std::string RockerKeyText(uint8_t rockerByte);

// How a list of the window changes: select a line, replace it, or add one.
struct ListUpdate {
    int selectIndex = -1;  // line to select, -1: the selection stays where it was
    int replaceIndex = -1; // line whose text becomes `text`, -1: none
    bool append = false;   // add `text` as a new last line
    std::string text;
};

// Known controllers: select the line equal to the ID text, or add it.
ListUpdate AnnouncementListUpdate(const std::vector<std::string>& lines, const std::string& idText);

// Known push-buttons: the first line starting with the ID text is selected
// and, for a press, rewritten; a new button gets a new line.
ListUpdate ButtonListUpdate(const std::vector<std::string>& lines, const RadioTelegram& telegram);

} // namespace enocean
