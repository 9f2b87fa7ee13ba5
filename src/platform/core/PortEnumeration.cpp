#include "platform/core/PortEnumeration.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

struct Family {
    std::string_view prefix;
    int firstCom;
    int count; // how many numbers the family owns before the next one starts
};

// ttyS and ttyUSB own 32 numbers each, ttyACM the rest up to COM99: the port
// list keeps at most "COM" and two digits whole (a longer name is cut, and the
// cut name would open another device).
constexpr Family Families[] = {
    {"ttyS", 1, 32},
    {"ttyUSB", 33, 32},
    {"ttyACM", 65, 35},
};

std::optional<int> ParseIndex(std::string_view digits)
{
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The first line of a sysfs attribute, without its line end.
std::optional<std::string> ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<fs::path> Resolve(const fs::path& link)
{
    std::error_code ec;
    fs::path target = fs::canonical(link, ec);
    if (ec) return std::nullopt;
    return target;
}

// The USB device (the directory holding idVendor) above the tty's device.
std::optional<fs::path> UsbDeviceOf(const fs::path& device, const fs::path& sysRoot)
{
    std::error_code ec;
    const fs::path root = fs::canonical(sysRoot, ec);
    for (fs::path dir = device; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (!ec && dir == root) break;
        if (fs::exists(dir / "idVendor", ec)) return dir;
    }
    return std::nullopt;
}

std::string WithoutParentheses(std::string text)
{
    std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
    return text;
}

bool HasUart(const fs::path& sysTty)
{
    const auto type = ReadAttribute(sysTty / "type");
    return type && *type != "0";
}

DeviceProperties Describe(std::string_view name, const Family& family, int comNumber, const PortRoots& roots)
{
    const fs::path sysTty = fs::path(roots.sys) / "class" / "tty" / std::string(name);
    const auto device = Resolve(sysTty / "device");
    std::optional<std::string> driver;
    std::optional<fs::path> usb;
    if (device) {
        if (const auto driverDir = Resolve(*device / "driver")) driver = driverDir->filename().string();
        usb = UsbDeviceOf(*device, roots.sys);
    }

    DeviceProperties properties;
    std::string product;
    if (family.prefix == "ttyS") {
        product = "Communications Port";
        properties.manufacturer = "(Standard port types)";
        if (driver) properties.hardwareId = "SERIAL\\" + Upper(*driver);
    } else {
        product = family.prefix == "ttyUSB" ? "USB Serial Port" : "USB Serial Device";
        if (usb) {
            const auto vendor = ReadAttribute(*usb / "idVendor");
            const auto productId = ReadAttribute(*usb / "idProduct");
            // The device names itself: a "(COM7)" of its own must not be taken for the port's name.
            if (auto text = ReadAttribute(*usb / "product")) product = WithoutParentheses(*text);
            properties.manufacturer = ReadAttribute(*usb / "manufacturer");
            if (vendor && productId) {
                const std::string ids = "VID_" + Upper(*vendor) + "&PID_" + Upper(*productId);
                // The FTDI driver presents its ports under its own bus, as the stick's driver did.
                properties.hardwareId = (driver == "ftdi_sio" ? "FTDIBUS\\COMPORT&" : "USB\\") + ids;
            }
        }
    }
    properties.friendlyName = product + " (COM" + std::to_string(comNumber) + ")";
    properties.className = "Ports";
    properties.description = product;
    properties.devicePath = (fs::path(roots.dev) / std::string(name)).string();
    return properties;
}

} // namespace

std::optional<int> ComNumberOfDevice(std::string_view deviceName)
{
    for (const Family& family : Families) {
        if (deviceName.substr(0, family.prefix.size()) != family.prefix) continue;
        const auto index = ParseIndex(deviceName.substr(family.prefix.size()));
        if (!index || *index >= family.count) return std::nullopt;
        return family.firstCom + *index;
    }
    return std::nullopt;
}

std::string DevicePathOfCom(int comNumber, const PortRoots& roots)
{
    for (const Family& family : Families) {
        if (comNumber >= family.firstCom && comNumber - family.firstCom < family.count)
            return roots.dev + "/" + std::string(family.prefix) + std::to_string(comNumber - family.firstCom);
    }
    return {};
}

std::vector<DeviceProperties> EnumerateSerialPorts(const PortRoots& roots)
{
    std::vector<std::pair<int, DeviceProperties>> found;
    std::error_code ec;
    for (fs::directory_iterator it(roots.dev, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto comNumber = ComNumberOfDevice(name);
        if (!comNumber) continue;
        // Follows symbolic links: a link to a pseudo-terminal counts, a dangling one does not.
        std::error_code statError;
        if (!fs::exists(it->path(), statError)) continue;
        const Family& family = *std::find_if(std::begin(Families), std::end(Families), [&](const Family& f) {
            return *comNumber >= f.firstCom && *comNumber - f.firstCom < f.count;
        });
        if (family.prefix == "ttyS" && !HasUart(fs::path(roots.sys) / "class" / "tty" / name)) continue;
        found.emplace_back(*comNumber, Describe(name, family, *comNumber, roots));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DeviceProperties> ports;
    for (auto& entry : found)
        ports.push_back(std::move(entry.second));
    return ports;
}

} // namespace platform
