/*
 * Builds the radio payloads that set or clear a controller's push-button, timer, startup-timer and
 * sensor entries, plus the texts of the window's entry lists. Each builder writes bytes 0..7 and
 * then calls Sealed, which puts the CRC-8 of those eight bytes into byte 8. The clearing forms
 * start from all 0xFF, and any later change to a byte means resealing.
 */
#include "workbench/core/ControllerEntries.h"

#include "link/Crc8.h"
#include "platform/core/TextConv.h"

#include <span>

namespace workbench {

namespace {

// The seal must be the last write: changing any of bytes 0..7 after it leaves a stale CRC.
RadioPayload Sealed(RadioPayload p)
{
    p[8] = enocean::Crc8(std::span(p).first(8));
    return p;
}

// Going through uint64_t makes negatives wrap modulo 256, so -1 becomes 0xFF and 300 becomes 0x2C.
uint8_t Low8(int64_t value)
{
    return static_cast<uint8_t>(static_cast<uint64_t>(value));
}

// For example, 0x12345678 at offset 2 gives bytes 2..5 = 78 56 34 12.
void PutLowFirst(RadioPayload& p, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

RadioPayload Cleared(uint8_t type, uint8_t byte1)
{
    RadioPayload p{};
    p.fill(0xFF);
    p[0] = type;
    p[1] = byte1;
    return Sealed(p);
}

} // namespace

std::vector<std::string> EntryNumberItems(int count)
{
    std::vector<std::string> items;
    for (int n = 1; n <= count; ++n)
        items.push_back(std::to_string(n));
    return items;
}

std::vector<std::string> SourceItems(int buttonEntries)
{
    // The list indexes line up with the timer coding: index 0 is "Not used", 1..16 are the timers,
    // and 17 onward are the buttons.
    std::vector<std::string> items{"Not used"};
    for (int n = 1; n <= SourceTimers; ++n)
        items.push_back("Timer " + std::to_string(n));
    for (int n = 1; n <= buttonEntries; ++n)
        items.push_back("Button " + std::to_string(n));
    return items;
}

std::vector<std::string> StartupTimeItemTexts()
{
    std::vector<std::string> items;
    items.reserve(StartupTimeItems);
    items.emplace_back("disabled");
    // i runs from 1 to 8639, so the last item is "86390s".
    for (int i = 1; i < StartupTimeItems; ++i)
        items.push_back(std::to_string(10 * i) + "s");
    return items;
}

uint8_t FrameByteOfField(std::string_view fieldText)
{
    // For example, "1FF" reads as 0x1FF, and only its low byte 0xFF is kept.
    return Low8(platform::StrToIntDef("0x" + std::string(fieldText), 0));
}

RadioPayload ButtonEntryMessage(int entry, int key, uint32_t buttonId, uint8_t addressByte,
                                uint8_t commandByte)
{
    RadioPayload p{};
    p[0] = ButtonEntryType;
    // Entry 3, key 2 gives (3 * 4) | 2 = 14 = 0x0E. Keys stay below KeysPerButton, so their two
    // bits never overlap the entry bits.
    p[1] = Low8((int64_t{entry} * 4) | key);
    PutLowFirst(p, 2, buttonId);
    p[6] = addressByte;
    p[7] = commandByte;
    return Sealed(p);
}

RadioPayload TimerEntryMessage(int entry, int source1Item, int source2Item, int source3Item, int timeItem,
                               uint8_t addressByte, uint8_t commandByte)
{
    RadioPayload p{};
    p[0] = TimerEntryType;
    p[1] = Low8(entry);
    // Item 0 gives -1, which wraps to 0xFF. Item 1 ("Timer 1") gives 0, and item 17 ("Button 1")
    // gives 16.
    p[2] = Low8(int64_t{source1Item} - 1);
    p[3] = Low8(int64_t{source2Item} - 1);
    p[4] = Low8(int64_t{source3Item} - 1);
    p[5] = Low8(int64_t{timeItem} + 1);
    p[6] = addressByte;
    p[7] = commandByte;
    return Sealed(p);
}

uint32_t StartupSeconds(int timeIndex)
{
    // Index 3 gives 30 s, which PutLowFirst stores as bytes 1E 00 00 00.
    if (timeIndex == 0) return 0xFFFFFFFF;
    return static_cast<uint32_t>(int64_t{timeIndex} * 10);
}

RadioPayload StartupTimerMessage(int entry, int timeIndex, uint8_t addressByte, uint8_t commandByte)
{
    RadioPayload p{};
    p[0] = StartupTimerType;
    p[1] = Low8(entry);
    PutLowFirst(p, 2, StartupSeconds(timeIndex));
    p[6] = addressByte;
    p[7] = commandByte;
    return Sealed(p);
}

RadioPayload SensorConfigMessage(int slot, int holdTimeItem, uint8_t movementAddress, uint8_t movementCommand,
                                 uint8_t afterTimeAddress, uint8_t afterTimeCommand)
{
    RadioPayload p{};
    p[0] = SensorConfigType;
    p[1] = 0x00;
    p[2] = Low8(slot);
    // Item 0 is sent as 2 half minutes.
    p[3] = Low8(int64_t{holdTimeItem} + 2);
    p[4] = movementAddress;
    p[5] = movementCommand;
    p[6] = afterTimeAddress;
    p[7] = afterTimeCommand;
    return Sealed(p);
}

RadioPayload ButtonEntryClearing(int entry, int key)
{
    return Cleared(ButtonEntryType, Low8((int64_t{entry} * 4) | key));
}

RadioPayload TimerEntryClearing(int entry)
{
    return Cleared(TimerEntryType, Low8(entry));
}

RadioPayload StartupTimerClearing(int entry)
{
    return Cleared(StartupTimerType, Low8(entry));
}

RadioPayload SensorClearing(int slot)
{
    // Cleared has already sealed the payload with byte 2 set to 0xFF, so writing the slot requires
    // a fresh CRC.
    RadioPayload p = Cleared(SensorConfigType, 0x00);
    p[2] = Low8(slot);
    return Sealed(p);
}

std::string NumberedSection(std::string_view name, int number)
{
    // For example, ("Timer", 3) gives "Timer3".
    return std::string(name) + std::to_string(number);
}

} // namespace workbench
