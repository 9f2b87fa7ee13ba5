#pragma once
// The text rules of the port scan, the open command, the connect watchdog
// and the base-ID change, apart from the window that shows them.

#include "platform/core/PortEnumeration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace enocean {

// The hardware ID of the USB serial bridge the stick is built on.
constexpr std::string_view StickHardwareId = "FTDIBUS\\COMPORT&VID_0403&PID_6001";

// Room for one property text, its terminator included; a longer one counts as unreadable.
constexpr std::size_t PropertyBufferSize = 300;

// The search text of one device: each readable property after a blank, the
// labels of the last five always; nothing when no property is readable.
std::optional<std::string> DeviceSearchText(const platform::DeviceProperties& device);

// "COM7" from a search text holding "(COM7)"; nothing without "(COM".
std::optional<std::string> ComNameFromSearchText(std::string_view searchText);

struct PortScanResult {
    std::vector<std::string> items; // the port list, in enumeration order
    int preselection = -1;          // the last stick port, -1: none
};

PortScanResult ScanPorts(const std::vector<platform::DeviceProperties>& devices);

// The port number of a list item: its text from the fourth character on, as an
// integer. Raises platform::EConvertError when that is no number.
int PortNumberOfItem(std::string_view itemText);

// "Port 12 opened" for status panel 0.
std::string PortOpenedText(int portNumber);

// Number of watchdog ticks without the stick's answer after which the port is closed.
constexpr int WatchdogTickLimit = 20;

// One watchdog tick: counts while the port is open and the stick has not
// answered; true when the count has passed the limit and the port must close.
bool WatchdogTick(int& tickCount, bool portOpen, uint32_t stickOwnId);

// The base ID typed into the change-ID window.
enum class BaseIdCheck {
    NoChange,   // empty, no hexadecimal number, or 0: "No Change"
    OutOfRange, // "No Change, ID out of range"
    Valid,
};

constexpr uint32_t FirstBaseId = 0xFF800000u;
constexpr uint32_t LastBaseId = 0xFFFFFF80u;

struct NewBaseId {
    BaseIdCheck check = BaseIdCheck::NoChange;
    uint32_t id = 0;
};

NewBaseId CheckNewBaseId(std::string_view editText);

extern const char* const ChangeIdWarningText;

// "current base ID = 0x..." for the change-ID window.
std::string CurrentBaseIdText(uint32_t stickOwnId);

// The question before the base ID is written.
std::string ChangeIdQuestionText(uint32_t newId);

} // namespace enocean
