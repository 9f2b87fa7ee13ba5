// The port list from a machine's /dev and sysfs, whose device names and USB
// strings (product, manufacturer, IDs) the plugged-in device chooses. Whatever
// they hold, every item of the list opens the very device it was listed for,
// and a device name maps to a COM number and back to itself.

#include "FuzzCheck.h"
#include "link/PortScan.h"
#include "platform/core/PortEnumeration.h"
#include "platform/core/TextConv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A plain array, so that it outlives every destructor that runs at exit.
char rootDir[] = "/tmp/wdc-port-fuzz-XXXXXX";

const fs::path& Root()
{
    static const fs::path root = [] {
        if (!::mkdtemp(rootDir)) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(rootDir, ec);
        });
        return fs::path(rootDir);
    }();
    return root;
}

void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A file name the file system can hold: no '/', no NUL, not "." or "..".
std::string FileName(std::string text)
{
    std::erase_if(text, [](char c) { return c == '/' || c == '\0'; });
    if (text.empty() || text == "." || text == "..") return "ttyUSB0";
    return text;
}

std::string Hex4(uint16_t value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char* const Prefixes[] = {"ttyS", "ttyUSB", "ttyACM", ""};
    const std::string name =
        FileName(Prefixes[in.ConsumeIntegralInRange(0, 3)] + in.ConsumeRandomLengthString(8));
    // The kernel writes the IDs as four hex digits and names the driver; the
    // device itself chooses its strings.
    const std::string vendor = in.ConsumeBool() ? "0403" : Hex4(in.ConsumeIntegral<uint16_t>());
    const std::string productId = in.ConsumeBool() ? "6001" : Hex4(in.ConsumeIntegral<uint16_t>());
    const std::string driver = in.ConsumeBool() ? "ftdi_sio" : "pl2303";
    const std::string maker = in.ConsumeRandomLengthString(40);
    const std::string product = in.ConsumeRemainingBytesAsString();

    // Names alone: a COM number leads back to the same device.
    const platform::PortRoots roots{(Root() / "dev").string(), (Root() / "sys").string()};
    if (const auto com = platform::ComNumberOfDevice(name)) {
        FUZZ_CHECK(*com >= 1 && *com <= 99);
        FUZZ_CHECK(platform::DevicePathOfCom(*com, roots) == roots.dev + "/" + name);
    }

    // One device in a fresh tree, described by what the input chose.
    std::error_code ec;
    fs::remove_all(Root() / "dev", ec);
    fs::remove_all(Root() / "sys", ec);
    Write(Root() / "dev" / name, "");
    const fs::path usb = Root() / "sys/devices/usb1/1-1";
    Write(usb / "idVendor", vendor);
    Write(usb / "idProduct", productId);
    Write(usb / "product", product);
    Write(usb / "manufacturer", maker);
    const fs::path port = usb / "1-1:1.0" / name;
    const fs::path driverDir = Root() / "sys/bus/usb-serial/drivers" / driver;
    fs::create_directories(port, ec);
    fs::create_directories(driverDir, ec);
    fs::create_directories(Root() / "sys/class/tty" / name, ec);
    fs::create_directory_symlink(port, Root() / "sys/class/tty" / name / "device", ec);
    fs::create_directory_symlink(driverDir, port / "driver", ec);
    Write(Root() / "sys/class/tty" / name / "type", "4");

    const std::vector<platform::DeviceProperties> devices = platform::EnumerateSerialPorts(roots);
    FUZZ_CHECK(devices.size() <= 1);
    const enocean::PortScanResult scan = enocean::ScanPorts(devices);
    // A device whose strings do not fit the property buffer is left out, never misnamed.
    FUZZ_CHECK(scan.items.size() <= devices.size());
    FUZZ_CHECK(scan.preselection < static_cast<int>(scan.items.size()));
    for (size_t i = 0; i < scan.items.size(); ++i) {
        int number = 0;
        try {
            number = enocean::PortNumberOfItem(scan.items[i]);
        } catch (const platform::EConvertError&) {
            FUZZ_CHECK(!"a listed port must open");
        }
        FUZZ_CHECK(devices[i].devicePath.has_value());
        FUZZ_CHECK(platform::DevicePathOfCom(number, roots) == *devices[i].devicePath);
    }
    return 0;
}
