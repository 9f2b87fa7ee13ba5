#pragma once
// The serial ports present on this machine, numbered as COM ports:
// /dev/ttyS<k> is COM(k+1), /dev/ttyUSB<k> COM(k+33), /dev/ttyACM<k> COM(k+65),
// for ttyS0..31, ttyUSB0..31 and ttyACM0..34 (COM1 to COM99); others are not listed.
// A legacy ttyS without a UART behind it is not present.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where to look; tests point these at a fake tree.
struct PortRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

// The COM number of a device name such as "ttyUSB0" (33); nothing for other names.
std::optional<int> ComNumberOfDevice(std::string_view deviceName);

// The device path of COMn ("/dev/ttyUSB0" for 33); empty for a number that names no device.
std::string DevicePathOfCom(int comNumber, const PortRoots& roots = {});

// The six property texts a device offers to the port scan; a property the
// device does not have is absent.
struct DeviceProperties {
    std::optional<std::string> hardwareId;   // "FTDIBUS\COMPORT&VID_0403&PID_6001" for the stick's bridge
    std::optional<std::string> friendlyName; // "<product> (COMn)"
    std::optional<std::string> className;    // "Ports"
    std::optional<std::string> description;
    std::optional<std::string> manufacturer;
    std::optional<std::string> devicePath; // "/dev/ttyUSB0"
};

// Every serial port present, in COM-number order.
std::vector<DeviceProperties> EnumerateSerialPorts(const PortRoots& roots = {});

} // namespace platform
