/*
 * Checks how serial ports are found in a /dev and /sys tree, how their device names map to COM
 * numbers and back, and how the port scan turns device properties into list items and a
 * preselection. A fixture builds a throwaway tree under the temp folder for each test, with
 * built-in UARTs, USB bridges, a pseudo-terminal and stray nodes, and passes its roots to
 * EnumerateSerialPorts and DevicePathOfCom. The scan tests then read the COM names back out of
 * those properties. Free tests cover the search text with its size limits, item-to-number
 * conversion, the watchdog count and the base ID check.
 */
#include "platform/core/PortEnumeration.h"
#include "link/PortScan.h"
#include "platform/core/TextConv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pty.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::DeviceProperties;

namespace {

// A /dev and /sys tree with the serial ports of a small machine.
class PortEnumerationTree : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The name joins the process id and the test name, so runs in other processes and other
        // tests get separate trees; a leftover tree of the same name is removed first.
        root_ = fs::temp_directory_path() / ("wdc-ports-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "dev");
        fs::create_directories(root_ / "sys/class/tty");
        // These two roots are passed to every call that takes PortRoots, so the enumeration looks
        // for device nodes and sysfs entries inside the tree.
        roots_ = {(root_ / "dev").string(), (root_ / "sys").string()};
    }
    void TearDown() override
    {
        fs::remove_all(root_);
        // The pseudo-terminal is closed only if PtyLink opened one; both descriptors stay -1
        // otherwise.
        if (ptyMaster_ >= 0) ::close(ptyMaster_);
        if (ptySlave_ >= 0) ::close(ptySlave_);
    }

    static void Write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        // Each value file ends in a newline, as sysfs attributes do, so the reader has to drop it;
        // an empty text gives a file holding only the newline.
        std::ofstream(file) << text << "\n";
    }
    void DevNode(const std::string& name) { Write(root_ / "dev" / name, ""); }
    fs::path Driver(const std::string& bus, const std::string& name)
    {
        const fs::path dir = root_ / "sys/bus" / bus / "drivers" / name;
        fs::create_directories(dir);
        return dir;
    }
    // Mirrors sysfs: class/tty/<tty>/device links to the device folder, and that folder's driver
    // link points into the driver's bus folder.
    void LinkDevice(const std::string& tty, const fs::path& device, const fs::path& driver)
    {
        fs::create_directories(device);
        fs::create_directories(root_ / "sys/class/tty" / tty);
        fs::create_directory_symlink(device, root_ / "sys/class/tty" / tty / "device");
        fs::create_directory_symlink(driver, device / "driver");
    }
    // A built-in port under the pnp serial driver; type holds the UART type, and a port of type 0
    // is left out of the enumeration, as ttyS1 in the first test shows.
    void Uart(const std::string& tty, const std::string& type)
    {
        DevNode(tty);
        LinkDevice(tty, root_ / "sys/devices/pnp0" / tty, Driver("pnp", "serial"));
        Write(root_ / "sys/class/tty" / tty / "type", type);
    }
    // A USB serial bridge: the USB device with its IDs, an interface, and the port.
    void UsbSerial(const std::string& tty, const std::string& usbName, const std::string& vendor,
                   const std::string& product, const std::string& productText, const std::string& maker,
                   const std::string& driver, bool portBelowInterface = true)
    {
        DevNode(tty);
        const fs::path usb = root_ / "sys/devices/pci0000:00/usb1" / usbName;
        Write(usb / "idVendor", vendor);
        Write(usb / "idProduct", product);
        if (!productText.empty()) Write(usb / "product", productText);
        if (!maker.empty()) Write(usb / "manufacturer", maker);
        const fs::path interface = usb / (usbName + ":1.0");
        // cdc_acm is placed under the usb bus and every other driver under usb-serial.
        const bool usbSerial = driver != "cdc_acm";
        // ACM ports sit directly on the interface folder and USB serial ports one folder below it,
        // so the enumeration has to reach the USB device with idVendor from either depth.
        LinkDevice(tty, portBelowInterface ? interface / tty : interface,
                   Driver(usbSerial ? "usb-serial" : "usb", driver));
    }
    void PtyLink(const std::string& name)
    {
        char path[256] = {};
        // openpty gives a real terminal device and the /dev entry is a symlink to it, so the port
        // is present but has no sysfs hardware behind it.
        ASSERT_EQ(::openpty(&ptyMaster_, &ptySlave_, path, nullptr, nullptr), 0);
        fs::create_symlink(path, root_ / "dev" / name);
    }

    fs::path root_;
    platform::PortRoots roots_;
    int ptyMaster_ = -1;
    int ptySlave_ = -1;
};

DeviceProperties Device(std::string hardwareId, std::string friendlyName)
{
    DeviceProperties d;
    if (!hardwareId.empty()) d.hardwareId = hardwareId;
    if (!friendlyName.empty()) d.friendlyName = friendlyName;
    d.className = "Ports";
    return d;
}

} // namespace

TEST(PortNumbers, DeviceNamesAndComNumbers)
{
    // ttyS n maps to COM n+1, ttyUSB n to COM 33+n and ttyACM n to COM 65+n; ttyACM34 gives COM99,
    // the highest, so the ACM block holds 35 numbers and the others 32.
    const std::pair<const char*, int> names[] = {{"ttyS0", 1},    {"ttyS8", 9},     {"ttyS31", 32},
                                                 {"ttyUSB0", 33}, {"ttyUSB9", 42},  {"ttyUSB31", 64},
                                                 {"ttyACM0", 65}, {"ttyACM12", 77}, {"ttyACM34", 99}};
    for (const auto& [name, com] : names) {
        EXPECT_EQ(platform::ComNumberOfDevice(name), com) << name;
        EXPECT_EQ(platform::DevicePathOfCom(com), std::string("/dev/") + name) << com;
    }
    for (const char* name : {"ttyS32", "ttyUSB32", "ttyACM35", "ttyACM935", "ttyS01", "ttyUSB", "ttyUSB-1",
                             "tty0", "ttyAMA0", "console"})
        EXPECT_FALSE(platform::ComNumberOfDevice(name).has_value()) << name;
    // COM numbers outside 1 to 99 give an empty path; the last call shows the path built under a
    // given dev root.
    for (int com : {0, -1, -33, 100, 1000})
        EXPECT_EQ(platform::DevicePathOfCom(com), "") << com;
    EXPECT_EQ(platform::DevicePathOfCom(33, {"/tmp/fake", "/sys"}), "/tmp/fake/ttyUSB0");
}

TEST_F(PortEnumerationTree, EnumeratesPresentPortsWithTheirProperties)
{
    Uart("ttyS0", "4");
    Uart("ttyS1", "0"); // legacy port without a UART
    DevNode("ttyS2");   // no sysfs entry at all
    UsbSerial("ttyUSB0", "1-1", "0403", "6001", "FT232R USB UART", "FTDI", "ftdi_sio");
    UsbSerial("ttyUSB1", "1-2", "0403", "6015", "", "FTDI", "ftdi_sio");
    UsbSerial("ttyUSB2", "1-3", "0403", "6001", "Clone", "", "usbserial_generic");
    UsbSerial("ttyACM0", "1-4", "2341", "0043", "Arduino Uno", "Arduino", "cdc_acm", false);
    // Product strings that look like a port name of their own.
    UsbSerial("ttyUSB3", "1-5", "1a86", "7523", "Adapter (COM7)", "", "ch341");
    UsbSerial("ttyUSB4", "1-6", "1a86", "7523", "Adapter (COMx", "", "ch341");
    // Numbers beyond COM99 would be cut in the list and open another device.
    UsbSerial("ttyACM35", "1-7", "2341", "0043", "Arduino Uno", "Arduino", "cdc_acm", false);
    DevNode("ttyACM935");
    PtyLink("ttyUSB9");
    fs::create_symlink(root_ / "dev/nowhere", root_ / "dev/ttyUSB5"); // dangling link: not present
    DevNode("ttyUSBx");
    DevNode("tty0");

    // Of the 15 nodes only 8 are listed: ttyS1 (type 0), ttyS2 (no sysfs), ttyACM35 and ttyACM935
    // (no COM number), the dangling ttyUSB5, ttyUSBx and tty0 are left out, while the
    // pseudo-terminal ttyUSB9 stays as COM42.
    const auto ports = platform::EnumerateSerialPorts(roots_);
    std::vector<std::string> friendly;
    for (const auto& p : ports)
        friendly.push_back(p.friendlyName.value_or("-"));
    // Parentheses in a product string are dropped, so Adapter (COM7) becomes Adapter COM7 and the
    // port's own COM name is the first one in brackets; a missing product gives USB Serial Port,
    // and a built-in UART is a Communications Port.
    EXPECT_EQ(friendly, (std::vector<std::string>{"Communications Port (COM1)", "FT232R USB UART (COM33)",
                                                  "USB Serial Port (COM34)", "Clone (COM35)",
                                                  "Adapter COM7 (COM36)", "Adapter COMx (COM37)",
                                                  "USB Serial Port (COM42)", "Arduino Uno (COM65)"}));
    ASSERT_EQ(ports.size(), 8u);

    const auto& stick = ports[1];
    EXPECT_EQ(stick.hardwareId, "FTDIBUS\\COMPORT&VID_0403&PID_6001");
    EXPECT_EQ(stick.className, "Ports");
    EXPECT_EQ(stick.description, "FT232R USB UART");
    EXPECT_EQ(stick.manufacturer, "FTDI");
    EXPECT_EQ(stick.devicePath, (root_ / "dev/ttyUSB0").string());

    // ttyUSB0 and ttyUSB2 carry the same IDs, yet ftdi_sio yields an FTDIBUS ID and
    // usbserial_generic a plain USB one.
    EXPECT_EQ(ports[2].hardwareId, "FTDIBUS\\COMPORT&VID_0403&PID_6015");
    EXPECT_EQ(ports[3].hardwareId, "USB\\VID_0403&PID_6001") << "same IDs on another driver";
    EXPECT_FALSE(ports[3].manufacturer.has_value());
    EXPECT_FALSE(ports[6].hardwareId.has_value()) << "a pseudo-terminal has no hardware behind it";
    EXPECT_EQ(ports[7].hardwareId, "USB\\VID_2341&PID_0043");
    EXPECT_EQ(ports[7].manufacturer, "Arduino");
    EXPECT_EQ(ports[0].manufacturer, "(Standard port types)");

    // The scan's rules on this machine: every port listed, the stick preselected.
    const auto scan = enocean::ScanPorts(ports);
    // The items are the COM names taken back out of the friendly names, in port order.
    EXPECT_EQ(scan.items, (std::vector<std::string>{"COM1", "COM33", "COM34", "COM35", "COM36", "COM37",
                                                    "COM42", "COM65"}));
    EXPECT_EQ(scan.preselection, 1);
    // Each item opens the device it was listed for.
    for (std::size_t i = 0; i < ports.size(); ++i)
        EXPECT_EQ(platform::DevicePathOfCom(enocean::PortNumberOfItem(scan.items[i]), roots_),
                  ports[i].devicePath)
            << scan.items[i];
}

TEST_F(PortEnumerationTree, NothingPresent)
{
    EXPECT_TRUE(platform::EnumerateSerialPorts(roots_).empty());
    // A missing dev root gives an empty list rather than an error.
    EXPECT_TRUE(platform::EnumerateSerialPorts({(root_ / "missing").string(), roots_.sys}).empty());
}

TEST(PortScan, SearchTextLabelsAndProperties)
{
    DeviceProperties d;
    d.hardwareId = "FTDIBUS\\COMPORT&VID_0403&PID_6001";
    d.friendlyName = "USB Serial Port (COM7)";
    d.className = "Ports";
    d.manufacturer = "FTDI";
    // Each property follows its label; an absent one, such as the description here, leaves the
    // space after its label empty, and with no property at all there is no text.
    EXPECT_EQ(enocean::DeviceSearchText(d),
              " FTDIBUS\\COMPORT&VID_0403&PID_6001   ------ SPDRP_FRIENDLYNAME:  USB Serial Port (COM7)"
              "   ------ SPDRP_CLASS:   Ports   ------ SPDRP_DEVICEDESC:     ------ SPDRP_MFG:   FTDI"
              "   ------ SPDRP_PHYSICAL_DEVICE_OBJECT_NAME:  ");
    EXPECT_FALSE(enocean::DeviceSearchText(DeviceProperties{}).has_value());

    // A property that does not fit its 300-byte buffer counts as unreadable.
    DeviceProperties big;
    // A description of 299 bytes still counts as readable and one of 300 does not; for the
    // hardware ID the bound is one byte lower, 298 against 299.
    big.description = std::string(299, 'd');
    EXPECT_TRUE(enocean::DeviceSearchText(big).has_value());
    big.description = std::string(300, 'd');
    EXPECT_FALSE(enocean::DeviceSearchText(big).has_value());
    big.hardwareId = std::string(298, 'h');
    EXPECT_TRUE(enocean::DeviceSearchText(big).has_value());
    big.hardwareId = std::string(299, 'h');
    EXPECT_FALSE(enocean::DeviceSearchText(big).has_value());
}

TEST(PortScan, ComNames)
{
    // The first bracketed COM name wins and at most three digits are taken, so COM1234 reads as
    // COM123; a name outside brackets is not found.
    const std::pair<const char*, const char*> names[] = {
        {"USB Serial Port (COM7)   ------ SPDRP_CLASS:  Ports", "COM7"},
        {"x (COM12)   ------", "COM12"},
        {"x (COM1234)   ------", "COM123"},
        {"x (COM7)", "COM7"},
        {"x (COM3) y (COM4)", "COM3"},
    };
    for (const auto& [text, name] : names)
        EXPECT_EQ(enocean::ComNameFromSearchText(text), name) << text;
    EXPECT_FALSE(enocean::ComNameFromSearchText("USB Serial Port COM7").has_value());
}

TEST(PortScan, ListAndPreselection)
{
    const std::string stick(enocean::StickHardwareId);
    {
        SCOPED_TRACE("two sticks and another port: the last stick is preselected");
        // Every port with a COM name is listed in input order; the preselection is the index of
        // the last device carrying the stick's hardware ID, here 2.
        const auto scan = enocean::ScanPorts({Device(stick, "USB Serial Port (COM3)"),
                                              Device("ACPI\\PNP0501", "Communications Port (COM1)"),
                                              Device(stick, "USB Serial Port (COM12)")});
        EXPECT_EQ(scan.items, (std::vector<std::string>{"COM3", "COM1", "COM12"}));
        EXPECT_EQ(scan.preselection, 2);
    }
    {
        SCOPED_TRACE("no stick: listed, nothing selected; devices without a port name are left out");
        const auto scan =
            enocean::ScanPorts({Device("ACPI\\PNP0501", "Communications Port (COM1)"),
                                Device("USB\\VID_046D&PID_C52B", "USB Receiver"), DeviceProperties{}});
        EXPECT_EQ(scan.items, (std::vector<std::string>{"COM1"}));
        EXPECT_EQ(scan.preselection, -1);
    }
}

TEST(PortScan, PortNumberOfItem)
{
    // The number is what follows COM, and the opened text shows that number rather than the item.
    EXPECT_EQ(enocean::PortNumberOfItem("COM12"), 12);
    EXPECT_EQ(enocean::PortNumberOfItem("COM3"), 3);
    EXPECT_EQ(enocean::PortOpenedText(12), "Port 12 opened");
    try {
        enocean::PortNumberOfItem("COMx");
        FAIL() << "no conversion error";
    } catch (const platform::EConvertError& error) {
        // The conversion error quotes the unreadable rest after COM in a German message, with ü as
        // the single byte 0xFC.
        EXPECT_EQ(std::string(error.what()), "'x' ist kein g\xFCltiger Integerwert");
    }
    // An empty rest after COM fails the same way.
    EXPECT_THROW(enocean::PortNumberOfItem("COM"), platform::EConvertError);
}

TEST(PortScan, WatchdogClosesOnTheTwentyFirstTickWithoutAnswer)
{
    // While the port is open and no ID has come back, each tick adds one to count; ticks 1 to 20
    // return false and the 21st returns true.
    int count = 0;
    for (int tick = 1; tick <= 20; ++tick)
        EXPECT_FALSE(enocean::WatchdogTick(count, true, 0)) << tick;
    EXPECT_TRUE(enocean::WatchdogTick(count, true, 0));

    // Once the stick has answered, or while closed, the count stands still.
    count = 5;
    for (int tick = 0; tick < 50; ++tick)
        EXPECT_FALSE(enocean::WatchdogTick(count, true, 0x0184A23F));
    for (int tick = 0; tick < 50; ++tick)
        EXPECT_FALSE(enocean::WatchdogTick(count, false, 0));
    EXPECT_EQ(count, 5);
}

TEST(ChangeId, NewBaseIdCheck)
{
    using enocean::BaseIdCheck;
    const struct {
        const char* text;
        BaseIdCheck check;
        uint32_t id;
    } cases[] = {
        {"", BaseIdCheck::NoChange, 0},
        {"xyz", BaseIdCheck::NoChange, 0},
        {"0", BaseIdCheck::NoChange, 0},
        {"123456789", BaseIdCheck::NoChange, 0},
        {"FF800000", BaseIdCheck::Valid, 0xFF800000},
        {"ffffff80", BaseIdCheck::Valid, 0xFFFFFF80},
        {"FFFFFF81", BaseIdCheck::OutOfRange, 0xFFFFFF81},
        {"7F800000", BaseIdCheck::OutOfRange, 0x7F800000},
        {"FF7FFFFF", BaseIdCheck::OutOfRange, 0xFF7FFFFF},
        {"1", BaseIdCheck::OutOfRange, 1},
    };
    // Empty, non-hex, zero and nine-digit texts mean no change; a parsed ID is valid only from
    // 0xFF800000 to 0xFFFFFF80, so one past either end, as well as 1 or 0x7F800000, is out of
    // range.
    for (const auto& c : cases) {
        const auto result = enocean::CheckNewBaseId(c.text);
        EXPECT_EQ(result.check, c.check) << c.text;
        EXPECT_EQ(result.id, c.id) << c.text;
    }
    // The ID is shown as 0x with eight hex digits, here all zero, and the warning ends with the
    // new ID in the same form.
    EXPECT_EQ(enocean::CurrentBaseIdText(0), "current base ID = 0x00000000");
    EXPECT_EQ(
        enocean::ChangeIdQuestionText(0xFF800000),
        "IMPORTANT: This function can only be used 10 times to change the base ID. There is no possibility "
        "to reset this constraint. Also power off/on will not allow more than 10 changes! Change ID to "
        "0xFF800000 ?");
}
