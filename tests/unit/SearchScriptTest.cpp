// The four search scripts run in-process against the simulated DALI bus.

#include "ScriptHarness.h"

#include "sim/DaliBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace {

using Strings = std::vector<std::string>;
constexpr uint8_t kNone = sim::kNoShortAddress;

Strings Defaults()
{
    return {"SetDTR 1", "StDTRFadeTime b", "SetDTR 6",   "StDTRFadeRate b", "SetDTR 0",  "SetOperatingMode b",
            "SetDTR 1", "StDTRMin b",      "SetDTR 254", "StDTRPowerOn b",  "StDTRMax b"};
}

void ExpectCleanRun(const ScriptHarness& h)
{
    EXPECT_TRUE(h.boxes.empty()) << h.boxes.front();
    EXPECT_TRUE(h.badCalls.empty()) << h.badCalls.front();
    EXPECT_EQ(h.LogLinesWith("Error"), 0);
}

// Short address -> number of units on it.
std::map<int, int> Addresses(const std::deque<sim::DaliUnit>& units)
{
    std::map<int, int> count;
    for (const sim::DaliUnit& u : units)
        ++count[u.shortAddress];
    return count;
}

TEST(SearchScripts, AllFourArePackedAsCrLfTextThatCompiles)
{
    for (int id = 1001; id <= 1004; ++id) {
        const std::string text = ScriptText(id);
        ASSERT_FALSE(text.empty()) << id;
        for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << id << " at " << i;
        ScriptHarness h;
        h.host.Open();
        EXPECT_EQ(h.host.Load(text), 0) << id;
    }
}

// Every SendDali names a catalogue command; every literal data value is within the command's
// limit and every literal short address within 0 to 63. (Computed values are checked at run
// time by the harness in every test below.)
TEST(SearchScripts, EveryCommandIsInTheCatalogue)
{
    ScriptHarness h;
    const std::regex call(R"re(SendDali\("(\w+)", ([^,]+), "(\w)", ([^,]+),)re");
    for (int id = 1001; id <= 1004; ++id) {
        const std::string text = ScriptText(id);
        int calls = 0;
        int written = 0;
        for (std::size_t i = text.find("SendDali("); i != std::string::npos;
             i = text.find("SendDali(", i + 1))
            ++written;
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it, ++calls) {
            const std::string name = (*it)[1];
            const dali::DaliCMDFrame f = dali::FindDaliCommand(h.catalogue.get(), name);
            ASSERT_EQ(f.Cmd, name) << id;
            const std::string data = (*it)[2];
            if (std::regex_match(data, std::regex(R"(\d+)"))) {
                EXPECT_LE(std::stoi(data), f.DMax == 0 ? 0 : f.DMax) << id << " " << name;
            }
            const std::string mode = (*it)[3];
            EXPECT_TRUE(mode == "s" || mode == "b") << id << " " << name;
            const std::string address = (*it)[4];
            if (std::regex_match(address, std::regex(R"(\d+)"))) {
                EXPECT_LE(std::stoi(address), 63);
            }
        }
        // Every call was read by the pattern.
        EXPECT_EQ(calls, written) << id;
    }
}

TEST(SearchNewDevices, AnEmptyBusIsRecordedAbsent)
{
    ScriptHarness h;
    h.RunResource(1001);
    Strings expected = Defaults();
    expected.push_back("QControlGear b");
    for (const std::string& c : Defaults())
        expected.push_back(c);
    expected.push_back("Terminate");
    EXPECT_EQ(h.Commands(), expected);
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(h.Present("Device", a), "0") << a;
    EXPECT_TRUE(h.devices.empty());
    EXPECT_EQ(h.progress, (std::vector<int>{0}));
    ExpectCleanRun(h);
}

TEST(SearchNewDevices, SixtySixDevicesFillEveryAddressOnce)
{
    ScriptHarness h;
    for (int i = 0; i < 66; ++i)
        h.bus.AddGear().nextRandom.push_back(0x030000 + uint32_t((i * 37) % 66) * 0x3100);
    h.RunResource(1001);
    std::map<int, int> count = Addresses(h.bus.gear);
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(count[a], 1) << a;
    EXPECT_EQ(count[kNone], 2);
    // The two left over are those with the highest first random addresses.
    for (int i = 0; i < 66; ++i) {
        const int rank = (i * 37) % 66;
        if (rank >= 64) {
            EXPECT_EQ(h.bus.gear[std::size_t(i)].shortAddress, kNone) << i;
        }
    }
    EXPECT_GE(h.LogLinesWith("Too many devices on DALI bus (P1)"), 1);
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(h.Present("Device", a), "1") << a;
    EXPECT_EQ(h.devices.size(), 64u);
    // Each pass ends on the same two lines for the devices left over.
    const int problems = h.LogLinesWith("Too many devices on DALI bus (P1)") +
                         h.LogLinesWith("Luminaire Search Error, no free adress or other error");
    EXPECT_EQ(h.boxes, Strings{script::ProblemSummaryText(
                           problems, "Luminaire Search Error, no free adress or other error")});
    EXPECT_TRUE(h.badCalls.empty());
}

TEST(SearchNewDevices, DevicesSharingAnAddressArePartedAndNewOnesTakeTheGaps)
{
    ScriptHarness h;
    h.bus.AddGear(0);
    sim::DaliUnit& first = h.bus.AddGear(3);
    sim::DaliUnit& second = h.bus.AddGear(3);
    h.bus.AddGear().nextRandom = {0x400000};
    first.nextRandom = {0x100000};
    second.nextRandom = {0x200000};
    h.RunResource(1001);
    EXPECT_EQ(Addresses(h.bus.gear), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(first.shortAddress, 3);  // the first found keeps the address
    EXPECT_EQ(second.shortAddress, 2); // the next one takes the lowest free
    EXPECT_EQ(h.devices, (Strings{"0", "3", "1", "2"}));
    EXPECT_EQ(h.LogLinesWith("doppelsuche "), 64);
    ExpectCleanRun(h);
    for (const sim::DaliUnit& u : h.bus.gear) {
        EXPECT_FALSE(u.initialising);
        EXPECT_EQ(u.fadeTime, 1);
        EXPECT_EQ(u.fadeRate, 6);
        EXPECT_EQ(u.maxLevel, 254);
    }
}

TEST(SearchNewDevices, TwoNewDevicesOnOneRandomAddressAreParted)
{
    ScriptHarness h;
    sim::DaliUnit& a = h.bus.AddGear();
    sim::DaliUnit& b = h.bus.AddGear();
    sim::DaliUnit& c = h.bus.AddGear();
    // a and b draw the same random address and take one short address together; the duplicate
    // search then draws again.
    a.nextRandom = {0x300000, 0x100000};
    b.nextRandom = {0x300000, 0x200000};
    c.nextRandom = {0x500000};
    h.RunResource(1001);
    EXPECT_EQ(Addresses(h.bus.gear), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(c.shortAddress, 1);
    ExpectCleanRun(h);
}

TEST(SearchNewDevices, ADeviceAtRandomAddressFFFFFFWaitsForTheNextPass)
{
    ScriptHarness h;
    sim::DaliUnit& a = h.bus.AddGear();
    sim::DaliUnit& b = h.bus.AddGear();
    a.nextRandom = {0x100000};
    b.nextRandom = {0xFFFFFF, 0x200000};
    h.RunResource(1001);
    EXPECT_EQ(a.shortAddress, 0);
    EXPECT_EQ(b.shortAddress, 1);
    EXPECT_EQ(h.LogLinesWith("Luminaire Search Error, random address FFFFFF"), 1);
    EXPECT_EQ(h.LogLinesWith("There is a device without an adresses"), 1);
    EXPECT_TRUE(h.badCalls.empty());
    EXPECT_EQ(h.boxes,
              Strings{"Search finished with 1 problem(s). Last: Luminaire Search Error, random address FFFFFF"});
}

TEST(SearchNewDevices, ADeviceThatKeepsNoAddressInTheDuplicateSearchIsWithdrawn)
{
    ScriptHarness h;
    sim::DaliUnit& keeps = h.bus.AddGear(3);
    sim::DaliUnit& stubborn = h.bus.AddGear(3);
    keeps.nextRandom = {0x100000};
    stubborn.nextRandom = {0x200000};
    stubborn.ignoresProgramShortAddress = true;
    h.RunResource(1001);
    EXPECT_EQ(keeps.shortAddress, 3);
    EXPECT_EQ(stubborn.shortAddress, 3);
    EXPECT_EQ(h.LogLinesWith("Device is not responding on new adress (DoppFirst0)"), 1);
    EXPECT_EQ(h.LogLinesWith("Too many devices"), 0);
    // It took no address but 0 in the table, not all of them.
    EXPECT_EQ(h.devices, (Strings{"3"}));
    EXPECT_EQ(h.boxes, Strings{"Search finished with 1 problem(s). Last: Device is not responding on new "
                               "adress (DoppFirst0)"});
}

TEST(SearchNewDevices, ADeviceLostRightAfterProgrammingEndsThePassAndKeepsItsAddress)
{
    ScriptHarness h;
    for (uint32_t r : {0x100000u, 0x200000u, 0x300000u, 0x400000u, 0x500000u})
        h.bus.AddGear().nextRandom = {r};
    sim::DaliUnit& lost = h.bus.gear[2];
    int programmed = 0;
    h.bus.onFrame = [&](const sim::BusFrame& f, const sim::BackwardFrame&) {
        if (sim::IsSpecialFrame(f, 0xB7) && f.executed && ++programmed == 3) lost.connected = false;
    };
    h.RunResource(1001);
    EXPECT_EQ(lost.shortAddress, 2);
    EXPECT_EQ(h.LogLinesWith("Device is not responding on new adress (Norm2)"), 1);
    EXPECT_EQ(h.LogLinesWith("Luminaire Search Error, no free adress or other error"), 1);
    std::set<int> connected;
    for (const sim::DaliUnit& u : h.bus.gear)
        if (u.connected) connected.insert(u.shortAddress);
    // The next pass finds address 2 silent but gives it to nobody else: the lost unit holds it.
    EXPECT_EQ(connected, (std::set<int>{0, 1, 3, 4}));
    EXPECT_EQ(h.boxes, Strings{"Search finished with 2 problem(s). Last: Luminaire Search Error, no free adress "
                               "or other error"});
}

TEST(SearchNewDevices, ADeviceThatAnswersNoQueryIsReportedOnce)
{
    ScriptHarness h;
    h.bus.AddGear().nextRandom = {0x100000};
    sim::DaliUnit& mute = h.bus.AddGear();
    mute.nextRandom = {0x080000};
    mute.answersOnlyCompare = true;
    h.RunResource(1001);
    EXPECT_EQ(mute.shortAddress, 0);
    EXPECT_EQ(h.LogLinesWith("Device is not responding on new adress (Norm0)"), 1);
    EXPECT_EQ(h.LogLinesWith("There is a device without an adresses"), 1);
    // The next pass sees address 0 silent but does not give it out twice.
    EXPECT_EQ(h.bus.gear[0].shortAddress, 1);
    EXPECT_EQ(h.devices, Strings{"1"});
    EXPECT_EQ(h.boxes, Strings{"Search finished with 2 problem(s). Last: Luminaire Search Error, no free adress "
                               "or other error"});
}

TEST(SearchNewDevices, ASilentControllerEndsTheRunAtTheFirstQuery)
{
    ScriptHarness h;
    h.bus.AddGear(2);
    h.silent = true;
    h.RunResource(1001);
    EXPECT_EQ(h.boxes, (Strings{"No answer from the DALI controller"}));
    EXPECT_TRUE(h.model.Sections().empty());
    EXPECT_TRUE(h.devices.empty());
    EXPECT_EQ(h.Commands().size(), 12u); // the defaults and the broadcast query
}

TEST(SearchNewSensors, NewSensorsGetAddressesAndTheirTypes)
{
    ScriptHarness h;
    h.bus.AddSensor(kNone, 0xFFFFFF, 7).nextRandom = {0x200000};
    h.bus.AddSensor(kNone, 0xFFFFFF, 3).nextRandom = {0x100000};
    h.bus.AddSensor(kNone, 0xFFFFFF, 9).nextRandom = {0x300000};
    h.RunResource(1002);
    EXPECT_EQ(h.bus.sensors[0].shortAddress, 1);
    EXPECT_EQ(h.bus.sensors[1].shortAddress, 0);
    EXPECT_EQ(h.bus.sensors[2].shortAddress, 2);
    EXPECT_EQ(h.sensors, (Strings{"0", "1", "2"}));
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(h.Present("Sensor", a), "1");
    EXPECT_EQ(h.Present("Sensor", 3), "0");
    EXPECT_EQ(h.LogLinesWith(" - - - - - ---------------- Sensor Typ  7.0 / 1.0 auf addr 1gefunden"), 1);
    EXPECT_EQ(std::count(h.slices.begin(), h.slices.end(), 33), 3); // a tenth of the programming pause
    EXPECT_EQ(h.progress.back(), 4);                                // 3 * 100 / 64
    for (const sim::DaliUnit& s : h.bus.sensors)
        EXPECT_FALSE(s.initialising);
    ExpectCleanRun(h);
}

TEST(SearchNewSensors, AnEmptyBusIsRecordedAbsent)
{
    ScriptHarness h;
    h.bus.AddGear(1); // control gear does not count
    h.RunResource(1002);
    EXPECT_EQ(h.Commands(), (Strings{"COff b", "CQBallast b", "CTerminate"}));
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(h.Present("Sensor", a), "0");
    EXPECT_TRUE(h.sensors.empty());
    ExpectCleanRun(h);
}

TEST(SearchNewSensors, ASensorAtRandomAddressZeroIsReported)
{
    ScriptHarness h;
    h.bus.AddSensor(kNone, 0xFFFFFF, 1).nextRandom = {0, 0};
    h.RunResource(1002);
    EXPECT_EQ(h.LogLinesWith("Sensor Search Error, lower addr"), 2);
    EXPECT_EQ(h.bus.sensors[0].shortAddress, kNone);
}

TEST(SearchExistingDevices, RecordsWhichAddressesAnswer)
{
    ScriptHarness h;
    h.bus.AddGear(0).actualLevel = 0;
    h.bus.AddGear(5).actualLevel = 0;
    h.devices = {"9", "5"};
    h.RunResource(1003);
    EXPECT_EQ(h.devices, (Strings{"5", "0"}));
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(h.Present("Device", a), a == 0 || a == 5 ? "1" : "0") << a;
    ASSERT_EQ(h.progress.size(), 64u);
    EXPECT_EQ(h.progress[1], 1);
    EXPECT_EQ(h.progress.back(), 98);
    const Strings commands = h.Commands();
    ASSERT_EQ(commands.size(), 68u);
    EXPECT_EQ(commands.front(), "Off b");
    EXPECT_EQ(commands[2], "RecallMaxLevel s 0");
    EXPECT_EQ(commands.back(), "Terminate");
    EXPECT_EQ(h.bus.GearAt(5).front()->actualLevel, 254);
    ExpectCleanRun(h);
}

TEST(SearchExistingDevices, ASilentControllerRecordsNothing)
{
    ScriptHarness h;
    h.model.WriteBool("Device4", "present", true);
    const std::string before = h.model.ToText();
    h.silent = true;
    h.RunResource(1003);
    EXPECT_EQ(h.boxes, (Strings{"No answer from the DALI controller"}));
    EXPECT_EQ(h.model.ToText(), before);
}

TEST(SearchExistingSensors, RecordsSensorsWithTheirTypesAndRetriesAnUnreadableType)
{
    ScriptHarness h;
    h.bus.AddSensor(2, 0xFFFFFF, 4);
    sim::DaliUnit& mute = h.bus.AddSensor(9, 0xFFFFFF, 6);
    mute.memoryBanks[0].resize(10); // the type's location cannot be read
    h.RunResource(1004);
    EXPECT_EQ(h.sensors, (Strings{"2", "9"}));
    EXPECT_EQ(h.LogLinesWith(" - - - - - ---------------- Sensor Typ  4.0 / 1.0 auf addr 2gefunden"), 1);
    EXPECT_EQ(h.LogLinesWith(" Sensor Typ Readout retry  0.0 / 3.0 auf addr 9"), 10);
    EXPECT_EQ(h.sleepMs, 10 * 333);
    EXPECT_EQ(h.Commands().back(), "CTerminate");
    EXPECT_EQ(h.boxes, Strings{"Search finished with 10 problem(s). Last:  Sensor Typ Readout retry  0.0 / 3.0 "
                               "auf addr 9"});
    EXPECT_TRUE(h.badCalls.empty());
}

} // namespace
