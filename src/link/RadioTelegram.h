#pragma once
// What a received radio telegram (packet type 1) means for the window:
// a controller's answer, a controller announcement, or a push-button press.

#include "link/PacketDecoder.h"
#include "link/RxRing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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
    // The low four bits of the status byte after the sender ID: how many
    // repeaters passed the telegram on (0 when heard from its sender).
    uint8_t repeaterCount = 0;
    // The RORG and the user data, what a repeater's copy repeats.
    std::array<uint8_t, 10> content{};
    uint8_t contentLength = 0;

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

// The index kept beside a list of known controllers or push-buttons: from a
// line's key (the whole line, or its first keyLength characters) to the first
// row holding it. Lines are only appended, or rewritten with the same key, so
// the first match stays exact; a telegram costs the same at any list length.
class KnownIdIndex {
  public:
    explicit KnownIdIndex(std::size_t keyLength = 0) : keyLength_(keyLength) {}

    void Assign(const std::vector<std::string>& lines);
    void Append(const std::string& line);
    // The first row whose key is the text; -1 when none.
    int Find(const std::string& key) const;
    // The key of a line.
    std::string Key(const std::string& line) const;
    int Rows() const { return rows_; }

  private:
    std::size_t keyLength_;
    std::unordered_map<std::string, int> first_;
    int rows_ = 0;
};

// Lines of the known controllers are the ID texts themselves; those of the
// push-buttons start with it.
constexpr std::size_t ButtonIdTextLength = 10;

// Known controllers: select the line equal to the ID text, or add it.
ListUpdate AnnouncementListUpdate(const KnownIdIndex& lines, const std::string& idText);

// Known push-buttons: the first line starting with the ID text is selected
// and, for a press, rewritten; a new button gets a new line.
ListUpdate ButtonListUpdate(const KnownIdIndex& lines, const RadioTelegram& telegram);

} // namespace enocean
