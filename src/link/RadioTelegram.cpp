/*
 * Reads a radio packet in place in the receive ring and fills a RadioTelegram. A manufacturer
 * telegram of 15 data and 7 optional bytes becomes a controller answer, announcement or other
 * controller telegram, and a rocker telegram of 7 and 7 bytes becomes a push-button press;
 * anything else stays Ignored. The fixed offsets count from the packet's first byte, with data
 * from offset 6. KnownIdIndex maps list lines to their first row, so the two list-update functions
 * can turn a telegram into a select, replace or append.
 */
#include "link/RadioTelegram.h"

#include "link/Crc8.h"
#include "link/Esp3.h"

#include <algorithm>
#include <cstdio>

namespace enocean {

namespace {

uint32_t PeekBigEndian(const RxRing& ring, uint8_t offset)
{
    // Offsets wrap as uint8_t like the ring's own indices; the four bytes are joined most
    // significant first.
    return static_cast<uint32_t>(ring.RxPeek(offset)) << 24 |
           static_cast<uint32_t>(ring.RxPeek(static_cast<uint8_t>(offset + 1))) << 16 |
           static_cast<uint32_t>(ring.RxPeek(static_cast<uint8_t>(offset + 2))) << 8 |
           ring.RxPeek(static_cast<uint8_t>(offset + 3));
}

void ClassifyControllerTelegram(const RxRing& ring, uint32_t stickOwnId, uint32_t selectedControllerId,
                                RadioTelegram& telegram)
{
    // In the 15 data bytes the RORG is at 6, the nine payload bytes at 7..15, the sender at 16..19
    // and the status at 20; the optional data puts the destination at 22..25 and the signal byte
    // at 26.
    telegram.senderId = PeekBigEndian(ring, 16);
    telegram.destinationId = PeekBigEndian(ring, 22);
    telegram.controllerSignal = SignalBarPosition(ring.RxPeek(26));
    const uint8_t p0 = ring.RxPeek(7);
    const uint8_t p1 = ring.RxPeek(8);

    if (telegram.destinationId == stickOwnId && telegram.senderId == selectedControllerId && p0 == 0x00) {
        telegram.kind = TelegramKind::Answer;
        // Copies the nine payload bytes from offset 7 and compares the CRC-8 of the first eight
        // with the ninth.
        telegram.answerCrcOk = ring.RxReadBlockCrc(telegram.answer, 7) == telegram.answer[8];
    } else if (telegram.destinationId == 0xFFFFFFFFu && p0 == 0x06 && p1 == 0x06) {
        telegram.kind = TelegramKind::Announcement;
        telegram.idText = IdText(telegram.senderId);
    } else {
        telegram.kind = TelegramKind::Controller;
    }
}

void ClassifyPushButton(const RxRing& ring, RadioTelegram& telegram)
{
    telegram.kind = TelegramKind::PushButton;
    // With 7 data bytes the rocker byte is at 7, the sender at 8..11 and the status at 12; the
    // destination follows at 14..17 and the signal byte at 18.
    telegram.buttonSignal = SignalBarPosition(ring.RxPeek(18));
    telegram.senderId = PeekBigEndian(ring, 8);
    telegram.destinationId = PeekBigEndian(ring, 14);
    telegram.rockerByte = ring.RxPeek(7);
    telegram.idText = IdText(telegram.senderId);
    telegram.keyText = RockerKeyText(telegram.rockerByte);
    telegram.buttonLine = telegram.idText + " - Key " + telegram.keyText;
    char hex[4];
    // Three bytes hold the two hex digits and the terminator.
    std::snprintf(hex, sizeof hex, "%02X", telegram.rockerByte);
    telegram.debugLine = "tester " + telegram.idText + " Taste 0x" + hex;
}

// The RORG and user data stand before the sender ID, the status byte after it.
void ReadRepeaterFields(const RxRing& ring, const PacketInfo& packet, RadioTelegram& telegram)
{
    // Data length minus the four sender bytes and the status byte: 10 for a controller telegram, 2
    // for a push-button, capped at the content array's size.
    const uint8_t userEnd = static_cast<uint8_t>(packet.dataLength - 5);
    telegram.contentLength = static_cast<uint8_t>(std::min<std::size_t>(userEnd, telegram.content.size()));
    for (uint8_t i = 0; i < telegram.contentLength; ++i)
        telegram.content[i] = ring.RxPeek(static_cast<uint8_t>(6 + i));
    // The status byte is the last data byte: offset 20 for a controller telegram, 12 for a
    // push-button.
    telegram.repeaterCount = ring.RxPeek(static_cast<uint8_t>(6 + packet.dataLength - 1)) & 0x0F;
}

} // namespace

RadioTelegram ClassifyRadioTelegram(const RxRing& ring, const PacketInfo& packet, uint32_t stickOwnId,
                                    uint32_t selectedControllerId)
{
    RadioTelegram telegram;
    if (packet.type != PacketRadio) return telegram;
    const uint8_t rorg = ring.RxPeek(6);
    if (rorg == RorgManufacturer && packet.dataLength == 15 && packet.optionalLength == 7)
        ClassifyControllerTelegram(ring, stickOwnId, selectedControllerId, telegram);
    else if (rorg == RorgRocker && packet.dataLength == 7 && packet.optionalLength == 7)
        ClassifyPushButton(ring, telegram);
    // Ignored telegrams keep content and repeater count at zero.
    if (telegram.kind != TelegramKind::Ignored) ReadRepeaterFields(ring, packet, telegram);
    return telegram;
}

int SignalBarPosition(uint8_t signalByte)
{
    // A signal byte of 60 (-60 dBm) gives 40 and 100 gives 0; anything above 100 also gives 0
    // instead of a negative position.
    return signalByte <= 100 ? 100 - signalByte : 0;
}

std::string RockerKeyText(uint8_t rockerByte)
{
    switch (rockerByte & 0xF0) {
    case 0x10:
        return "1";
    case 0x30:
        return "2";
    case 0x50:
        return "3";
    case 0x70:
        return "4";
    default:
        return "??";
    }
}

void KnownIdIndex::Assign(const std::vector<std::string>& lines)
{
    first_.clear();
    rows_ = 0;
    for (const std::string& line : lines)
        Append(line);
}

void KnownIdIndex::Append(const std::string& line)
{
    // try_emplace leaves an existing key alone, so a duplicate line still takes a row but the
    // index keeps its first occurrence.
    first_.try_emplace(Key(line), rows_);
    ++rows_;
}

int KnownIdIndex::Find(const std::string& key) const
{
    const auto found = first_.find(key);
    return found == first_.end() ? -1 : found->second;
}

std::string KnownIdIndex::Key(const std::string& line) const
{
    // A key length of 0 uses the whole line; a line shorter than the key length is taken whole by
    // substr.
    return keyLength_ == 0 ? line : line.substr(0, keyLength_);
}

ListUpdate AnnouncementListUpdate(const KnownIdIndex& lines, const std::string& idText)
{
    ListUpdate update;
    update.selectIndex = lines.Find(idText);
    // Found: only select; otherwise append the ID text and leave the selection where it was.
    if (update.selectIndex >= 0) return update;
    update.append = true;
    update.text = idText;
    return update;
}

ListUpdate ButtonListUpdate(const KnownIdIndex& lines, const RadioTelegram& telegram)
{
    ListUpdate update;
    update.text = telegram.buttonLine;
    // The text is the button line in every case; it matters only when a line is replaced or
    // appended.
    update.selectIndex = lines.Find(telegram.idText);
    if (update.selectIndex >= 0) {
        // A release keeps the key that was last pressed.
        if (telegram.rockerByte != 0) update.replaceIndex = update.selectIndex;
        return update;
    }
    update.append = true;
    return update;
}

} // namespace enocean
