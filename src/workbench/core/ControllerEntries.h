#pragma once
// What the controller keeps besides its DALI bus: push-button, timer,
// startup-timer and sensor entries. The radio payloads that set and clear
// them, and the item lists of the window's entry lists.

#include "dali/DaliFrame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workbench {

using dali::RadioPayload;

// Payload byte 0 of the configuration messages.
inline constexpr uint8_t ButtonEntryType = 0x02;
inline constexpr uint8_t TimerEntryType = 0x0A;
inline constexpr uint8_t SensorConfigType = 0x0B;
inline constexpr uint8_t StartupTimerType = 0x0C;

// What the controller offers.
inline constexpr int ControllerButtonEntries = 20;
inline constexpr int ControllerTimerEntries = 8;
inline constexpr int ControllerStartupTimerEntries = 4;
// The timer message codes timers as 0..15 and push-button entries from 16 on,
// so the source lists always offer 16 timers.
inline constexpr int SourceTimers = 16;
inline constexpr int KeysPerButton = 4;
// Startup times: "disabled", then 10 s steps up to 86390 s.
inline constexpr int StartupTimeItems = 8640;

// "1" .. count.
std::vector<std::string> EntryNumberItems(int count);
// "Not used", "Timer 1".."Timer 16", "Button 1".."Button <buttonEntries>".
std::vector<std::string> SourceItems(int buttonEntries);
// "disabled", "10s" .. "86390s".
std::vector<std::string> StartupTimeItemTexts();

// A frame byte read back from its read-only field: "0x" + text, 0 when
// unreadable, low 8 bits.
uint8_t FrameByteOfField(std::string_view fieldText);

// Byte 8 of every payload here is already its CRC-8; the sender puts in the
// same value.

// Entry e, key k (item indexes): byte 1 = (e * 4) OR k; the push-button's ID
// lowest byte first; the DALI frame address byte first.
RadioPayload ButtonEntryMessage(int entry, int key, uint32_t buttonId, uint8_t addressByte,
                                uint8_t commandByte);

// Source items: 0 "Not used" gives 0xFF, timer n gives n - 1, push-button
// entry n gives 15 + n. Time item i stands for i + 1 half minutes.
RadioPayload TimerEntryMessage(int entry, int source1Item, int source2Item, int source3Item, int timeItem,
                               uint8_t addressByte, uint8_t commandByte);

// Seconds of a startup-time item: 0xFFFFFFFF for "disabled" (index 0), else
// 10 per index; from the index, never from the item's text.
uint32_t StartupSeconds(int timeIndex);
RadioPayload StartupTimerMessage(int entry, int timeIndex, uint8_t addressByte, uint8_t commandByte);

// Slot = position in the sensor list; hold-time item i stands for i + 2 half
// minutes. Each action has its own address byte.
RadioPayload SensorConfigMessage(int slot, int holdTimeItem, uint8_t movementAddress, uint8_t movementCommand,
                                 uint8_t afterTimeAddress, uint8_t afterTimeCommand);

// Clearing forms: the entry's number, every other content byte 0xFF (the
// sensor message keeps its zero byte 1).
RadioPayload ButtonEntryClearing(int entry, int key);
RadioPayload TimerEntryClearing(int entry);
RadioPayload StartupTimerClearing(int entry);
RadioPayload SensorClearing(int slot);

// Model section names: the name followed by the number in decimal.
std::string NumberedSection(std::string_view name, int number);

} // namespace workbench
