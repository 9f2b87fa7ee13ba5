// The four search scripts run in-process against the simulated DALI bus.

#include "ScriptHarness.h"

#include "sim/DaliBus.h"
#include "sim/DaliDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    // The box names the cause first and counts the two left over, named by their random addresses.
    EXPECT_EQ(h.LogLinesWith("Luminaire Search Error, 2 device(s) left without a short address"), 1);
    EXPECT_EQ(h.boxes, Strings{script::SearchSummaryText(2, 0, "Too many devices on DALI bus (P1)")});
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
    // Logged when it happens, and judged at the end: the next pass mended it.
    EXPECT_EQ(h.LogLinesWith("Luminaire Search Error, random address FFFFFF"), 2);
    EXPECT_EQ(h.LogLinesWith("There is a device without an adresses"), 1);
    EXPECT_TRUE(h.badCalls.empty());
    EXPECT_EQ(
        h.boxes,
        Strings{"Search finished with 1 warning(s). First: Luminaire Search Error, random address FFFFFF"});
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
    // The two left on one address are the error; the miss that left them there a warning.
    EXPECT_EQ(h.boxes, Strings{"Search finished with 1 error(s) and 1 warning(s). First: Luminaire Search "
                               "Error, 2 devices left on one short address (3)"});
}

// In the duplicate search too: the second unit on 1 never takes 0, and the second unit on 2,
// finding every other address taken, is given 0 after all.
TEST(SearchNewDevices, TheDuplicateSearchGivesOutAnAddressNobodyAnsweredOnAsALastResort)
{
    ScriptHarness h;
    for (int a = 1; a < 64; ++a)
        h.bus.AddGear(uint8_t(a)).nextRandom = {0x100000};
    sim::DaliUnit& stubborn = h.bus.AddGear(1);
    stubborn.nextRandom = {0x200000};
    stubborn.ignoresProgramShortAddress = true;
    sim::DaliUnit& second = h.bus.AddGear(2);
    second.nextRandom = {0x200000};
    h.RunResource(1001);
    EXPECT_EQ(stubborn.shortAddress, 1);
    EXPECT_EQ(second.shortAddress, 0);
    EXPECT_EQ(h.bus.GearAt(2).size(), 1u);
    EXPECT_EQ(h.LogLinesWith("Device is not responding on new adress (DoppFirst0)"), 1);
    EXPECT_EQ(h.LogLinesWith("Too many devices"), 0);
    EXPECT_EQ(h.boxes, Strings{"Search finished with 1 error(s) and 1 warning(s). First: Luminaire Search "
                               "Error, 2 devices left on one short address (1)"});
}

TEST(SearchNewDevices, ADeviceLostRightAfterProgrammingIsPassedOverAndKeepsItsAddress)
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
    // It has an address, so it is only a warning.
    EXPECT_EQ(h.LogLinesWith("Luminaire Search Error, no free adress or other error"), 0);
    std::set<int> connected;
    for (const sim::DaliUnit& u : h.bus.gear)
        if (u.connected) connected.insert(u.shortAddress);
    // The pass goes on and gives address 2, silent, to nobody else: the lost unit holds it.
    EXPECT_EQ(connected, (std::set<int>{0, 1, 3, 4}));
    EXPECT_EQ(h.LogLinesWith("There is a device without an adresses"), 0);
    EXPECT_EQ(h.boxes, Strings{"Search finished with 1 warning(s). First: Device is not responding on new "
                               "adress (Norm2)"});
}

// The unit found 51st misses its first programming and so leaves address 50 unanswered; the pass
// goes on and gives 51 to 63 to the others, and the next pass gives it 50, which it then takes.
TEST(SearchNewDevices, AnAddressNobodyAnsweredOnIsGivenOutWhenNoUntriedOneIsLeft)
{
    ScriptHarness h;
    for (uint32_t i = 0; i < 64; ++i)
        h.bus.AddGear().nextRandom = {0x040000 + i * 0x20000, 0x040000 + (63 - i) * 0x20000};
    sim::DaliUnit& late = h.bus.gear[50];
    late.programShortAddressesToMiss = 1;
    h.RunResource(1001);
    std::map<int, int> expected;
    for (int a = 0; a < 64; ++a)
        expected[a] = 1;
    EXPECT_EQ(Addresses(h.bus.gear), expected);
    EXPECT_EQ(late.shortAddress, 50);
    EXPECT_EQ(h.bus.gear[63].shortAddress, 63);
    EXPECT_EQ(h.LogLinesWith("Device is not responding on new adress (Norm50)"), 1);
    EXPECT_EQ(h.LogLinesWith("Too many devices"), 0);
    EXPECT_EQ(h.LogLinesWith("There is a device without an adresses"), 1);
    EXPECT_EQ(h.devices.size(), 64u);
    EXPECT_EQ(h.boxes, Strings{"Search finished with 1 warning(s). First: Device is not responding on new "
                               "adress (Norm50)"});
    EXPECT_TRUE(h.badCalls.empty()) << h.badCalls.front();
}

// A unit that never takes an address tries 61 and is passed over, the new unit takes 62; the
// next pass tries it on 63, and every further pass on 61 again. Address 0 is held either by a unit
// there from the start or by one that took it in this run, answered, and was then lost: it is not
// given out again.
TEST(SearchNewDevices, AUnitThatNeverTakesAnAddressLeavesTheOthersOneToTake)
{
    for (const bool lostOnZero : {false, true}) {
        SCOPED_TRACE(lostOnZero ? "a unit lost on 0" : "a unit on 0 from the start");
        ScriptHarness h;
        sim::DaliUnit& zero = h.bus.AddGear(lostOnZero ? kNone : 0);
        zero.nextRandom = {0x080000};
        for (int a = 1; a <= 60; ++a)
            h.bus.AddGear(uint8_t(a));
        sim::DaliUnit& stubborn = h.bus.AddGear();
        stubborn.ignoresProgramShortAddress = true;
        stubborn.nextRandom = {0x100000, 0x100000, 0x100000, 0x300000};
        sim::DaliUnit& fresh = h.bus.AddGear();
        fresh.nextRandom = {0x200000, 0x200000, 0x200000, 0x100000};
        if (lostOnZero) {
            // Gone once it has answered on 0 and been reset there.
            h.bus.onFrame = [&zero](const sim::BusFrame& f, const sim::BackwardFrame&) {
                if (f.bits == 16 && f.value == 0x0120 && f.executed) zero.connected = false;
            };
        }
        h.RunResource(1001);
        EXPECT_EQ(zero.shortAddress, 0);
        EXPECT_EQ(fresh.shortAddress, 62);
        EXPECT_EQ(stubborn.shortAddress, kNone);
        for (int a = 61; a <= 63; ++a)
            EXPECT_EQ(
                h.LogLinesWith("Device is not responding on new adress (Norm" + std::to_string(a) + ")"),
                a == 61 ? 7 : a == 63 ? 1 : 0)
                << a;
        EXPECT_EQ(h.LogLinesWith("Too many devices"), 0);
        EXPECT_EQ(h.Present("Device", 62), "1");
        EXPECT_EQ(h.boxes, Strings{"Search finished with 1 error(s) and 2 warning(s). First: Luminaire Search "
                                   "Error, 1 device(s) left without a short address (random address 0x383F95)"});
        EXPECT_TRUE(h.badCalls.empty()) << h.badCalls.front();
    }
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
    // The pass goes on and finds the other, which takes 1: address 0 is not given out twice.
    EXPECT_EQ(h.LogLinesWith("There is a device without an adresses"), 0);
    EXPECT_EQ(h.bus.gear[0].shortAddress, 1);
    EXPECT_EQ(h.devices, Strings{"1"});
    EXPECT_EQ(h.boxes, Strings{"Search finished with 1 warning(s). First: Device is not responding on new "
                               "adress (Norm0)"});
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
    // Logged when it happens in either pass, and judged once at the end.
    EXPECT_EQ(h.LogLinesWith("Sensor Search Error, lower addr"), 3);
    EXPECT_EQ(h.bus.sensors[0].shortAddress, kNone);
    // Not mended: the box names the sensor left without an address first, then counts the cause.
    ASSERT_EQ(h.boxes.size(), 1u);
    const std::string left = "Search finished with 2 error(s). First: Sensor Search Error, 1 sensor(s) left "
                             "without a short address (random address 0x";
    EXPECT_EQ(h.boxes[0].substr(0, left.size()), left) << h.boxes[0];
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
    // Ten tries of one readout are one problem.
    EXPECT_EQ(h.boxes,
              Strings{"Search finished with 1 warning(s). First:  Sensor Typ Readout retry  0.0 / 3.0 "
                      "auf addr 9"});
    EXPECT_TRUE(h.badCalls.empty());
}

// New devices (1001) and sensors (1002) with one faulty member, over a few seeds of the bus's
// random addresses: every other unit gets an address of its own, and the closing box counts the
// problem once.
TEST(SearchNewUnits, OneFaultyUnitLeavesNoOtherWithoutAnAddress)
{
    enum Fault { MissesFirst, NeverTakes, NoRoom };
    struct Case {
        const char* name;
        int script;
        int existing; // on 0, 1, ...
        int fresh;    // new ones, the faulty one last
        Fault fault;
        std::string box; // the closing box, up to an address the seed decides
    };
    const Case cases[] = {
        {"devices: full bus, one misses its first programming", 1001, 63, 1, MissesFirst,
         "Search finished with 1 warning(s). First: Device is not responding on new adress (Norm63)"},
        {"sensors: full bus, one misses its first programming", 1002, 63, 1, MissesFirst,
         "Search finished with 1 warning(s). First: Sensor is not responding on new adress (Norm63)"},
        {"sensors: 64 new, one misses its first programming", 1002, 0, 64, MissesFirst,
         "Search finished with 1 warning(s). First: Sensor is not responding on new adress (Norm"},
        {"devices: 10 new and one that never takes an address", 1001, 0, 11, NeverTakes,
         "Search finished with 1 error(s) and 8 warning(s). First: Luminaire Search Error, 1 device(s) left "
         "without a short address (random address 0x"},
        {"devices: 40 new and one that never takes an address", 1001, 0, 41, NeverTakes,
         "Search finished with 1 error(s) and 8 warning(s). First: Luminaire Search Error, 1 device(s) left "
         "without a short address (random address 0x"},
        {"sensors: 10 new and one that never takes an address", 1002, 0, 11, NeverTakes,
         "Search finished with 1 error(s) and 2 warning(s). First: Sensor Search Error, 1 sensor(s) left "
         "without a short address (random address 0x"},
        {"sensors: 40 new and one that never takes an address", 1002, 0, 41, NeverTakes,
         "Search finished with 1 error(s) and 2 warning(s). First: Sensor Search Error, 1 sensor(s) left "
         "without a short address (random address 0x"},
        {"devices: full bus and one more", 1001, 64, 1, NoRoom,
         // The cause, and the one left over counted and named.
         "Search finished with 2 error(s). First: Too many devices on DALI bus (P1)"},
        {"sensors: full bus and one more", 1002, 64, 1, NoRoom,
         // The cause, and the one left over counted and named.
         "Search finished with 2 error(s). First: Too many sensors on DALI bus (P1)"},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            ScriptHarness h(seed);
            const bool sensors = c.script == 1002;
            auto add = [&](uint8_t address) -> sim::DaliUnit& {
                return sensors ? h.bus.AddSensor(address, 0xFFFFFF, 1) : h.bus.AddGear(address);
            };
            for (int a = 0; a < c.existing; ++a)
                add(uint8_t(a));
            for (int i = 0; i < c.fresh; ++i)
                add(kNone);
            std::deque<sim::DaliUnit>& units = sensors ? h.bus.sensors : h.bus.gear;
            sim::DaliUnit& faulty = units.back();
            faulty.programShortAddressesToMiss = c.fault == MissesFirst ? 1 : 0;
            faulty.ignoresProgramShortAddress = c.fault == NeverTakes;
            h.RunResource(c.script);

            std::map<int, int> count = Addresses(units);
            const bool faultyLeft = c.fault != MissesFirst;
            EXPECT_EQ(count[kNone], faultyLeft ? 1 : 0);
            EXPECT_EQ(faulty.shortAddress == kNone, faultyLeft);
            for (const auto& [address, n] : count)
                if (address != kNone) EXPECT_EQ(n, 1) << address;
            ASSERT_EQ(h.boxes.size(), 1u);
            EXPECT_EQ(h.boxes[0].substr(0, c.box.size()), c.box);
            EXPECT_TRUE(h.badCalls.empty()) << h.badCalls.front();
        }
    }
}

// --- The four scripts' figures over a few bus scenarios ---
//
// Every figure below is worked out from the scripts' specified steps, not taken from a run.
//
// The random addresses are chosen so the bisection is easy to follow by hand. A search from
// FFFFFF (all three bytes last sent as FF) for the lowest random address R = 2^j - 1, 17 <= j <= 23,
// asks 24 middles: 2^k - 1 for k = 23 down to j - 1, then R - 2^i for i = j - 2 down to 0. The
// high byte changes on the first eight and on R - 2^15, the middle byte on R - 2^15 to R - 2^8
// and on R - 2^7, the low byte on R - 2^7 to R - 1: H 9, M 9, L 8, Compare 24. The test at R - 1
// repeats the last middle (Compare only); the address R itself changes L (L, Compare); after a
// device is programmed the check at FFFFFF changes H alone (H, Compare). A search that ends on
// FFFFFF asks FFFFFF - 2^i for i = 23 down to 0: the same 9, 9, 8 and 24. A search for R = 0
// asks 2^k - 1 for k = 23 down to 1: H 8, M 8, L 7, Compare 23; the test at 0 changes L.
// Each search step writes one "SucheGeraet" line: 24 middles and the final step, 25 (24 for R = 0).
namespace figures {

constexpr uint32_t R17 = 0x01FFFF, R18 = 0x03FFFF, R19 = 0x07FFFF, R20 = 0x0FFFFF, R21 = 0x1FFFFF,
                   R22 = 0x3FFFFF;

using Counts = std::map<std::string, int>;

struct Scenario {
    const char* name;
    int script;
    std::function<void(ScriptHarness&)> bus;
    Counts commands; // as CommandsByName counts them
    int sleepMs;     // all of Sleep's slices
    Counts log;      // "<level> <text>"; the digits of search-step lines as "#"
    std::vector<int> progress;
    std::vector<int> addresses; // each unit's short address (gear, or sensors for 1002 and 1004)
    Strings boxes;
};

// The two rounds of default settings of the new-device search, with the other commands.
Counts WithDefaults(Counts counts)
{
    for (const auto& [name, n] : Counts{{"SetDTR 1", 4},
                                        {"SetDTR 6", 2},
                                        {"SetDTR 0", 2},
                                        {"SetDTR 254", 2},
                                        {"StDTRFadeTime", 2},
                                        {"StDTRFadeRate", 2},
                                        {"SetOperatingMode", 2},
                                        {"StDTRMin", 2},
                                        {"StDTRPowerOn", 2},
                                        {"StDTRMax", 2}})
        counts[name] += n;
    return counts;
}

std::vector<int> ScanProgress()
{
    std::vector<int> p;
    for (int a = 0; a < 64; ++a)
        p.push_back(a * 100 / 64);
    return p;
}

const std::string kStep = "200 SucheGeraet vonAdresse#  bisAdresse #";
const std::string kProgramme = "300 PogramiereGeraetAufNaechsteFreieAdresse";
const std::string kResponding = "200 Device responding, OK";
const std::string kShow = "200 ZeigeUndProgrammiereGefundenesGeraet";
const std::string kGroups = "300 LoescheGeraetGruppen";
const std::string kNormalEnd = "200 Luminaire Search normal end, no more luminaires";
const std::string kAllHave = "200 All devices have short adresses";
const std::string kOneWithout = "300 There is a device without an adresses";
const std::string kDoppel = "300 doppelsuche #";
// The unit left without an address, named by the random address it draws at the end.
const std::string kLeftOne =
    "Luminaire Search Error, 1 device(s) left without a short address (random address 0xC1F425)";

// The search at the end for the one unit left without a short address (random address 0xC1F425):
// Terminate, Initialise, Randomise, the bisection down to it, Withdraw, the check that no other
// is left, Terminate.
Counts WithEndSearchForOne(Counts counts, const std::string& prefix)
{
    for (const auto& [name, more] : Counts{{"Terminate", 2},
                                           {"Initialise 255", 1},
                                           {"Randomise", 1},
                                           {"SetSearchAddr_H", 11},
                                           {"SetSearchAddr_M", 10},
                                           {"SetSearchAddr_L", 11},
                                           {"Compare", 27},
                                           {"Withdraw", 1}})
        counts[prefix + name] += more;
    return counts;
}
const std::string kTypeLine = "100  - - - - - ---------------- Sensor Typ  ";
const std::string kRetryLine = "400  Sensor Typ Readout retry  0.0 / 3.0 auf addr ";

// The progress of a search that found `finds` units: 0 first, then per find its share of 64,
// the bar full from 64 on.
std::vector<int> FoundProgress(int finds)
{
    std::vector<int> p{0};
    for (int g = 1; g <= finds; ++g)
        p.push_back(std::min(g * 100 / 64, 100));
    return p;
}

// Units at 0 to 63, a second one at 5, then one without an address.
std::vector<int> FullBusAddresses()
{
    std::vector<int> a;
    for (int i = 0; i < 64; ++i)
        a.push_back(i);
    a.push_back(5);
    a.push_back(kNone);
    return a;
}

// Every sensor's type read twice (scan and duplicate search), the two on 5 colliding.
Counts FullSensorBusLog()
{
    Counts log;
    for (int a = 0; a < 64; ++a)
        log[kTypeLine + (a == 5 ? "0.0 / 4.0" : "1.0 / 1.0") + " auf addr " + std::to_string(a) +
            "gefunden"] = 2;
    log["500 Too many sensors on DALI bus (P1)"] = 1;
    log["500 Sensor Search Error, 1 sensor(s) left without a short address (random address 0xC1F425)"] = 1;
    return log;
}

// Short address 0 is reached by "Reset s 0" (16 bits, address byte 0x01, command 32).
bool IsResetOfAddressZero(const sim::BusFrame& f)
{
    return f.bits == 16 && f.value == 0x0120 && f.executed;
}

// The unit falls silent once it has taken a short address by PROGRAM SHORT ADDRESS.
void MuteAfterProgramming(ScriptHarness& h, sim::DaliUnit& unit, bool onlyCompare)
{
    h.bus.onFrame = [&unit, onlyCompare](const sim::BusFrame& f, const sim::BackwardFrame&) {
        if (!sim::IsSpecialFrame(f, 0xB7) || !f.executed || unit.shortAddress == kNone) return;
        if (onlyCompare) {
            unit.answersOnlyCompare = true;
        } else {
            unit.connected = false;
        }
    };
}

std::vector<Scenario> Scenarios()
{
    return {
        {"new devices: an empty bus",
         1001,
         [](ScriptHarness&) {},
         WithDefaults({{"QControlGear", 1}, {"Terminate", 1}}),
         0,
         {},
         {0},
         {},
         {}},

        // Two new devices; the first keeps groups 2 and 9 through its reset, so both banks of
        // its groups are cleared.
        {"new devices: two with their own random addresses",
         1001,
         [](ScriptHarness& h) {
             sim::DaliUnit& first = h.bus.AddGear();
             first.nextRandom = {R20};
             h.bus.AddGear().nextRandom = {R22};
             h.bus.onFrame = [&first](const sim::BusFrame& f, const sim::BackwardFrame&) {
                 if (IsResetOfAddressZero(f)) first.groups = 0x0204;
             };
         },
         // QControlGear: broadcast, 64 scanned, a free one and the check for each device.
         // Off: the scan's broadcast and one per device; Reset: broadcast (nobody had an
         // address) and one per device. Search: forced H M L C, two devices at 9 9 8 24 + C + L C,
         // each followed by H C at FFFFFF.
         WithDefaults({{"QControlGear", 1 + 64 + 2 + 2},
                       {"Off", 1 + 2},
                       {"Reset", 1 + 2},
                       {"DAPC 170", 1},
                       {"Terminate", 2},
                       {"Initialise 255", 1},
                       {"Randomise", 1},
                       {"SetSearchAddr_H", 1 + 9 + 1 + 9 + 1},
                       {"SetSearchAddr_M", 1 + 9 + 9},
                       {"SetSearchAddr_L", 1 + 8 + 1 + 8 + 1},
                       {"Compare", 1 + 26 + 1 + 26 + 1},
                       {"PrgShortAddr", 2},
                       {"RecallMaxLevel", 2},
                       {"Withdraw", 2},
                       {"QGroups0_7", 2},
                       {"QGroups8_15", 2},
                       {"RemoveFGroup", 2},
                       {"QMissingShortAddr", 1},
                       {"RecallMinLevel", 1}}),
         // Reset 333, 50, 111, then per device 333 after its reset and 50 after programming.
         333 + 50 + 111 + 2 * (333 + 50),
         {{kStep, 2 * 25},
          {kProgramme, 2},
          {kResponding, 2},
          {kShow, 2},
          {kGroups, 2},
          {kNormalEnd, 1},
          {kAllHave, 1}},
         {0, 1, 3},
         {0, 1},
         {}},

        // Both draw R20 and take address 0 together; the check collides, so the duplicate search
        // runs and parts them (R18 keeps 0, R21 moves to 1, which is searched again with R19).
        {"new devices: two on one random address",
         1001,
         [](ScriptHarness& h) {
             h.bus.AddGear().nextRandom = {R20, R18};
             h.bus.AddGear().nextRandom = {R20, R21, R19};
         },
         WithDefaults({{"QControlGear", (1 + 64 + 1 + 1) + (64 + 3)},
                       {"Off", 1 + 1 + 3},
                       {"Reset", 1 + 1},
                       {"DAPC 170", 2},
                       {"DAPC 126", 2}, // at 0 and 1
                       {"Terminate", 1 + 1 + 2 + 1},
                       {"Initialise 255", 1},
                       {"Initialise", 2},
                       {"Randomise", 1 + 2},
                       {"SetSearchAddr_H", (1 + 9 + 1) + (1 + 9 + 1 + 9 + 1) + (1 + 9 + 1)},
                       {"SetSearchAddr_M", (1 + 9) + (1 + 9 + 9) + (1 + 9)},
                       {"SetSearchAddr_L", (1 + 9) + (1 + 9 + 9) + (1 + 9)},
                       {"Compare", (1 + 26 + 1) + (1 + 26 + 1 + 26 + 1) + (1 + 26 + 1)},
                       {"PrgShortAddr", 1 + 3},
                       {"RecallMaxLevel", 1},
                       {"Withdraw", 1 + 3},
                       {"QGroups0_7", 1},
                       {"QGroups8_15", 1},
                       {"QMissingShortAddr", 1},
                       {"RecallMinLevel", 1}}),
         (333 + 50 + 111 + 333 + 50) + (111 + 50 + 50) + (111 + 50),
         {{kStep, 4 * 25},
          {kProgramme, 4},
          {kResponding, 4},
          {kShow, 4},
          {kGroups, 1},
          {kNormalEnd, 3},
          {kAllHave, 1},
          {kDoppel, 64}},
         {0, 1, 3, 4, 6},
         {0, 1},
         {}},

        // The first found takes address 0 and goes mute; it is withdrawn and the pass goes on to
        // the other device, which gets 1, not 0 again. It has an address: a warning only.
        {"new devices: one goes mute after programming",
         1001,
         [](ScriptHarness& h) {
             MuteAfterProgramming(h, h.bus.AddGear(), false);
             h.bus.gear[0].nextRandom = {R18};
             h.bus.AddGear().nextRandom = {R20, R22};
         },
         // After the mute one the check at FFFFFF changes H alone (H, Compare).
         WithDefaults({{"QControlGear", 1 + 64 + 2 + 2},
                       {"Off", 1 + 1},
                       {"Reset", 1 + 1},
                       {"DAPC 170", 1},
                       {"Terminate", 2},
                       {"Initialise 255", 1},
                       {"Randomise", 1},
                       {"SetSearchAddr_H", (1 + 9) + 1 + (9 + 1)},
                       {"SetSearchAddr_M", (1 + 9) + 9},
                       {"SetSearchAddr_L", (1 + 9) + 9},
                       {"Compare", (1 + 26) + 1 + (26 + 1)},
                       {"PrgShortAddr", 2},
                       {"RecallMaxLevel", 1},
                       {"Withdraw", 1 + 1},
                       {"QGroups0_7", 1},
                       {"QGroups8_15", 1},
                       {"QMissingShortAddr", 1},
                       {"RecallMinLevel", 1}}),
         (333 + 50 + 111) + 50 + (333 + 50),
         {{kStep, 2 * 25},
          {kProgramme, 2},
          {"400 Device is not responding on new adress (Norm0)", 1},
          {kResponding, 1},
          {kShow, 1},
          {kGroups, 1},
          {kNormalEnd, 1},
          {kAllHave, 1}},
         {0, 1, 3},
         {0, 1},
         {"Search finished with 1 warning(s). First: Device is not responding on new adress (Norm0)"}},

        // Found in the first search and in all seven passes; each time it is given the next
        // address, takes none and is withdrawn, and the pass goes on to the check at FFFFFF. Left
        // without an address at the end, it is one error.
        {"new devices: one ignores programming",
         1001,
         [](ScriptHarness& h) {
             sim::DaliUnit& u = h.bus.AddGear();
             u.ignoresProgramShortAddress = true;
             u.nextRandom.assign(8, R20);
         },
         WithEndSearchForOne(WithDefaults({{"QControlGear", (1 + 64 + 2) + 7 * (64 + 2)},
                       {"Off", 1 + 7},
                       {"Reset", 1},
                       {"DAPC 170", 1},
                       {"Terminate", 1 + 7 + 1},
                       {"Initialise 255", 8},
                       {"Randomise", 8},
                       {"SetSearchAddr_H", 8 * (1 + 9 + 1)},
                       {"SetSearchAddr_M", 8 * (1 + 9)},
                       {"SetSearchAddr_L", 8 * (1 + 9)},
                       {"Compare", 8 * (1 + 26 + 1)},
                       {"PrgShortAddr", 8},
                       {"Withdraw", 8},
                       {"QMissingShortAddr", 7},
                       {"RecallMinLevel", 1}}), ""),
         333 + 50 + 111 + 7 * 111 + 8 * 50 + 111,
         {{kStep, 8 * 25},
          {kProgramme, 8},
          {"400 Device is not responding on new adress (Norm0)", 1},
          {"400 Device is not responding on new adress (Norm1)", 1},
          {"400 Device is not responding on new adress (Norm2)", 1},
          {"400 Device is not responding on new adress (Norm3)", 1},
          {"400 Device is not responding on new adress (Norm4)", 1},
          {"400 Device is not responding on new adress (Norm5)", 1},
          {"400 Device is not responding on new adress (Norm6)", 1},
          {"400 Device is not responding on new adress (Norm7)", 1},
          {"500 " + kLeftOne, 1},
          {kNormalEnd, 8},
          {kOneWithout, 7}},
         {0, 1, 3, 4, 6, 7, 9, 10, 12},
         {kNone},
         {"Search finished with 1 error(s) and 8 warning(s). First: " + kLeftOne}},

        // Existing devices: one alone on 2 that goes mute when the duplicate search programs it,
        // two sharing 5 (R18 keeps it, R21 moves to the lowest free address, 0).
        {"existing devices: one falls silent, two share an address",
         1001,
         [](ScriptHarness& h) {
             MuteAfterProgramming(h, h.bus.AddGear(2), false);
             h.bus.gear[0].nextRandom = {R20};
             h.bus.AddGear(5).nextRandom = {R18};
             h.bus.AddGear(5).nextRandom = {R21};
         },
         WithDefaults({{"QControlGear", 1 + 64 + 64 + 3},
                       {"RecallMaxLevel", 2},
                       {"Off", 1 + 2},
                       {"DAPC 170", 2},
                       {"DAPC 126", 2},
                       {"Terminate", 1 + 1 + 2 + 1},
                       {"Initialise 255", 1},
                       {"Initialise", 2},
                       {"Randomise", 1 + 2},
                       {"SetSearchAddr_H", 1 + (1 + 9 + 1) + (1 + 9 + 1 + 9 + 1)},
                       {"SetSearchAddr_M", 1 + (1 + 9) + (1 + 9 + 9)},
                       {"SetSearchAddr_L", 1 + (1 + 9) + (1 + 9 + 9)},
                       {"Compare", 1 + (1 + 26 + 1) + (1 + 26 + 1 + 26 + 1)},
                       {"PrgShortAddr", 3},
                       {"Withdraw", 3},
                       {"QMissingShortAddr", 1},
                       {"RecallMinLevel", 1}}),
         (50 + 111) + (111 + 50) + (111 + 50 + 50),
         {{kStep, 3 * 25},
          {kProgramme, 3},
          {"400 Device is not responding on new adress (DoppDopp2)", 1},
          {kResponding, 2},
          {kShow, 2},
          {kNormalEnd, 2},
          {kAllHave, 1},
          {kDoppel, 64}},
         {0, 1, 3, 4},
         {2, 5, 0},
         {"Search finished with 1 warning(s). First: Device is not responding on new adress (DoppDopp2)"}},

        // Random address 0 cannot be found; the next pass draws R20.
        {"new devices: one at random address 0",
         1001,
         [](ScriptHarness& h) {
             h.bus.AddGear().nextRandom = {0, R20};
         },
         WithDefaults({{"QControlGear", 1 + 64 + 64 + 2},
                       {"Off", 1 + 1 + 1},
                       {"Reset", 1 + 1},
                       {"DAPC 170", 1},
                       {"Terminate", 3},
                       {"Initialise 255", 2},
                       {"Randomise", 2},
                       {"SetSearchAddr_H", (1 + 8) + (1 + 9 + 1)},
                       {"SetSearchAddr_M", (1 + 8) + (1 + 9)},
                       {"SetSearchAddr_L", (1 + 7 + 1) + (1 + 9)},
                       {"Compare", (1 + 23 + 1) + (1 + 26 + 1)},
                       {"PrgShortAddr", 1},
                       {"RecallMaxLevel", 1},
                       {"Withdraw", 1},
                       {"QGroups0_7", 1},
                       {"QGroups8_15", 1},
                       {"QMissingShortAddr", 2},
                       {"RecallMinLevel", 1}}),
         (333 + 50 + 111) + (111 + 333 + 50),
         {{kStep, 24 + 25},
          // Logged when it happens, judged at the end: a later pass addressed the device.
          {"300 Luminaire Search Error, lower addr", 1},
          {"400 Luminaire Search Error, lower addr", 1},
          {kOneWithout, 1},
          {kProgramme, 1},
          {kResponding, 1},
          {kShow, 1},
          {kGroups, 1},
          {kNormalEnd, 1},
          {kAllHave, 1}},
         {0, 1},
         {0},
         {"Search finished with 1 warning(s). First: Luminaire Search Error, lower addr"}},

        // The second device's first random address is FFFFFF: found after the first device was
        // programmed in the same pass, it waits for the next pass and its new address R22.
        {"new devices: one at random address FFFFFF",
         1001,
         [](ScriptHarness& h) {
             h.bus.AddGear().nextRandom = {R20};
             h.bus.AddGear().nextRandom = {0xFFFFFF, R22};
         },
         WithDefaults({{"QControlGear", (1 + 64 + 2) + (64 + 2)},
                       {"RecallMaxLevel", 1 + 1 + 1},
                       {"Off", 1 + 1 + 1 + 1},
                       {"Reset", 1 + 2},
                       {"DAPC 170", 1},
                       {"Terminate", 3},
                       {"Initialise 255", 2},
                       {"Randomise", 2},
                       {"SetSearchAddr_H", (1 + 9 + 1 + 9) + (1 + 9 + 1)},
                       {"SetSearchAddr_M", (1 + 9 + 9) + (1 + 9)},
                       {"SetSearchAddr_L", (1 + 9 + 8) + (1 + 9)},
                       {"Compare", (1 + 26 + 1 + 25) + (1 + 26 + 1)},
                       {"PrgShortAddr", 2},
                       {"Withdraw", 2},
                       {"QGroups0_7", 2},
                       {"QGroups8_15", 2},
                       {"QMissingShortAddr", 2},
                       {"RecallMinLevel", 1}}),
         (333 + 50 + 111 + 333 + 50) + (111 + 333 + 50),
         {{kStep, 3 * 25},
          {kProgramme, 2},
          {kResponding, 2},
          {kShow, 2},
          {kGroups, 2},
          {"300 Luminaire Search Error, random address FFFFFF", 1},
          {"400 Luminaire Search Error, random address FFFFFF", 1},
          {kOneWithout, 1},
          {kNormalEnd, 1},
          {kAllHave, 1}},
         {0, 1, 3},
         {0, 1},
         {"Search finished with 1 warning(s). First: Luminaire Search Error, random address FFFFFF"}},

        // Every address taken, a second device on 5 and a new one: the new one is found in the
        // first search and in all seven passes and gets no address (P1, logged once); the
        // duplicate search finds each device again on its own address, and on 5 the second has
        // nowhere to go (P2).
        {"new devices: a full bus",
         1001,
         [](ScriptHarness& h) {
             for (int a = 0; a < 64; ++a)
                 h.bus.AddGear(uint8_t(a)).nextRandom = {R20};
             h.bus.AddGear(5).nextRandom = {R22};
             h.bus.AddGear().nextRandom.assign(8, R20);
         },
         WithEndSearchForOne(WithDefaults({{"QControlGear", 1 + 8 * 64 + 2 * 64},
                       {"RecallMaxLevel", 8 * 64},
                       {"Off", 8 + 64},
                       {"DAPC 170", 2},
                       {"DAPC 126", 64},
                       {"Terminate", 1 + 7 + 1 + 64 + 1},
                       {"Initialise 255", 8},
                       {"Initialise", 64},
                       {"Randomise", 8 + 64},
                       // The new one 8 times (no check at FFFFFF after it), 63 alone, 5 with two.
                       {"SetSearchAddr_H", 8 * (1 + 9) + 63 * (1 + 9 + 1) + (1 + 9 + 1 + 9)},
                       {"SetSearchAddr_M", 8 * (1 + 9) + 63 * (1 + 9) + (1 + 9 + 9)},
                       {"SetSearchAddr_L", 8 * (1 + 9) + 63 * (1 + 9) + (1 + 9 + 9)},
                       {"Compare", 8 * (1 + 26) + 63 * (1 + 26 + 1) + (1 + 26 + 1 + 26)},
                       {"PrgShortAddr 255", 8},
                       {"PrgShortAddr", 64},
                       {"Withdraw", 8 + 64},
                       {"QMissingShortAddr", 7},
                       {"RecallMinLevel", 1}}), ""),
         (50 + 111) + 7 * 111 + 64 * (111 + 50) + 111,
         {{kStep, 8 * 25 + 63 * 25 + 2 * 25},
          {kProgramme, 8 + 63 + 2},
          {"500 Too many devices on DALI bus (P1)", 1},
          {"500 Too many devices on DALI bus (P2)", 1},
          {"500 " + kLeftOne, 1},
          {kOneWithout, 7},
          {kDoppel, 64},
          {kResponding, 64},
          {kShow, 64},
          {kNormalEnd, 63}},
         FoundProgress(8 + 65),
         FullBusAddresses(),
         {"Search finished with 3 error(s). First: Too many devices on DALI bus (P1)"}},

        {"new sensors: an empty bus",
         1002,
         [](ScriptHarness&) {},
         {{"COff", 1}, {"CQBallast", 1}, {"CTerminate", 1}},
         0,
         {},
         {0},
         {},
         {}},

        // Two new sensors; the second's type cannot be read, which costs ten tries.
        {"new sensors: two with their own random addresses",
         1002,
         [](ScriptHarness& h) {
             h.bus.AddSensor(kNone, 0xFFFFFF, 7).nextRandom = {R20};
             sim::DaliUnit& unreadable = h.bus.AddSensor(kNone, 0xFFFFFF, 3);
             unreadable.nextRandom = {R22};
             unreadable.memoryBanks[0].resize(10);
         },
         {{"COff", 1 + 2 + 1},
          {"CQBallast", 1 + 64 + 2 + 2},
          {"CTerminate", 2 + 1},
          {"CInitialise 255", 2},
          {"CRandomise", 2},
          {"CSetSearchAddr_H", (1 + 9 + 1 + 9 + 1) + 1},
          {"CSetSearchAddr_M", (1 + 9 + 9) + 1},
          {"CSetSearchAddr_L", (1 + 9 + 9) + 1},
          {"CCompare", (1 + 26 + 1 + 26 + 1) + 1},
          {"CPrgShortAddr", 2},
          {"CRecallMaxLevel", 2},
          {"CWithdraw", 2},
          {"CSetDTR 15", 1 + 10},
          {"CSetDTR1 0", 1 + 10},
          {"CReadMemLoc", 1 + 10}},
         // Two passes of 333; per sensor 333 after programming, 33, 100; ten retries of 333.
         2 * 333 + 2 * (333 + 33 + 100) + 10 * 333,
         {{kTypeLine + "7.0 / 1.0 auf addr 0gefunden", 1}, {kRetryLine + "1", 10}},
         {0, 1, 3},
         {0, 1},
         {"Search finished with 1 warning(s). First:  Sensor Typ Readout retry  0.0 / 3.0 auf addr 1"}},

        // Both draw R20 and take 0 together; the colliding check starts the duplicate search,
        // which parts them (R18 keeps 0, R21 moves to 1, searched again with R19).
        {"new sensors: two on one random address",
         1002,
         [](ScriptHarness& h) {
             h.bus.AddSensor(kNone, 0xFFFFFF, 5).nextRandom = {R20, R18};
             h.bus.AddSensor(kNone, 0xFFFFFF, 6).nextRandom = {R20, R21, R19};
         },
         {{"COff", 1 + 1 + 1 + 3 + 2},
          {"CQBallast", (1 + 64 + 2) + (64 + 3)},
          {"CTerminate", 2 + 64 + 1},
          {"CInitialise 255", 2},
          {"CInitialise", 2},
          {"CRandomise", 2 + 2},
          {"CSetSearchAddr_H", (1 + 9 + 1) + 1 + (1 + 9 + 1 + 9 + 1) + (1 + 9 + 1)},
          {"CSetSearchAddr_M", (1 + 9) + 1 + (1 + 9 + 9) + (1 + 9)},
          {"CSetSearchAddr_L", (1 + 9) + 1 + (1 + 9 + 9) + (1 + 9)},
          {"CCompare", (1 + 26 + 1) + 1 + (1 + 26 + 1 + 26 + 1) + (1 + 26 + 1)},
          {"CPrgShortAddr", 1 + 3},
          {"CRecallMaxLevel", 1},
          {"CWithdraw", 1 + 3},
          {"CSetDTR 15", 4},
          {"CSetDTR1 0", 4},
          {"CReadMemLoc", 4}},
         (333 + 333 + 33 + 100) + 333 + (333 + 2 * (333 + 33 + 100)) + (333 + 333 + 33 + 100),
         // Read on address 0 while both are on it, the type collides.
         {{kTypeLine + "0.0 / 4.0 auf addr 0gefunden", 2}, {kTypeLine + "6.0 / 1.0 auf addr 1gefunden", 2}},
         {0, 1, 3, 4, 6},
         {0, 1},
         {}},

        // An existing sensor that answers only COMPARE once the duplicate search has programmed it
        // is withdrawn, so it is not found again to take one free address after another.
        // It keeps its address: a warning.
        {"new sensors: one falls silent in the duplicate search",
         1002,
         [](ScriptHarness& h) {
             sim::DaliUnit& u = h.bus.AddSensor(3, 0xFFFFFF, 2);
             u.nextRandom = {R20};
             MuteAfterProgramming(h, u, true);
         },
         {{"COff", 1 + 1 + 1},
          {"CQBallast", 1 + 64 + 64 + 1},
          {"CTerminate", 2 + 64 + 1},
          {"CInitialise 255", 2},
          {"CInitialise", 1},
          {"CRandomise", 2 + 1},
          {"CSetSearchAddr_H", 1 + 1 + (1 + 9 + 1)},
          {"CSetSearchAddr_M", 1 + 1 + (1 + 9)},
          {"CSetSearchAddr_L", 1 + 1 + (1 + 9)},
          {"CCompare", 1 + 1 + (1 + 26 + 1)},
          {"CPrgShortAddr", 1},
          {"CWithdraw", 1},
          {"CSetDTR 15", 1},
          {"CSetDTR1 0", 1},
          {"CReadMemLoc", 1}},
         2 * 333 + (333 + 333 + 100),
         {{kTypeLine + "2.0 / 1.0 auf addr 3gefunden", 1},
          {"400 Sensor is not responding on new adress (DoppDopp3)", 1}},
         {0, 1},
         {3},
         {"Search finished with 1 warning(s). First: Sensor is not responding on new adress (DoppDopp3)"}},

        // As for the devices: the new one is found in both passes and gets no address (P1, logged
        // once), the
        // duplicate search finds every sensor again, and on 5 the second has nowhere to go.
        {"new sensors: a full bus",
         1002,
         [](ScriptHarness& h) {
             for (int a = 0; a < 64; ++a)
                 h.bus.AddSensor(uint8_t(a), 0xFFFFFF, 1).nextRandom = {R20};
             h.bus.AddSensor(5, 0xFFFFFF, 1).nextRandom = {R22};
             h.bus.AddSensor(kNone, 0xFFFFFF, 1).nextRandom = {R20, R20};
         },
         WithEndSearchForOne({{"COff", 2 + 64 * 2},
          {"CQBallast", 1 + 64 + 64 * 2},
          {"CTerminate", 2 + 64 + 1},
          {"CInitialise 255", 2},
          {"CInitialise", 64},
          {"CRandomise", 2 + 64},
          {"CSetSearchAddr_H", 2 * (1 + 9) + 63 * (1 + 9 + 1) + (1 + 9 + 1 + 9)},
          {"CSetSearchAddr_M", 2 * (1 + 9) + 63 * (1 + 9) + (1 + 9 + 9)},
          {"CSetSearchAddr_L", 2 * (1 + 9) + 63 * (1 + 9) + (1 + 9 + 9)},
          {"CCompare", 2 * (1 + 26) + 63 * (1 + 26 + 1) + (1 + 26 + 1 + 26)},
          {"CPrgShortAddr 255", 2},
          {"CPrgShortAddr", 64},
          {"CWithdraw", 2 + 64},
          {"CSetDTR 15", 2 * 64},
          {"CSetDTR1 0", 2 * 64},
          {"CReadMemLoc", 2 * 64}}, "C"),
         // Per pass 333 and 333 after deleting the address; per address 333, 333 after
         // programming, 33 and 100; 333 in the end's search for the sensor left.
         2 * (333 + 333) + 64 * (333 + 333 + 33 + 100) + 333,
         FullSensorBusLog(),
         FoundProgress(2 + 65),
         FullBusAddresses(),
         {"Search finished with 2 error(s). First: Too many sensors on DALI bus (P1)"}},

        {"existing devices at 0 and 5",
         1003,
         [](ScriptHarness& h) {
             h.bus.AddGear(0);
             h.bus.AddGear(5);
         },
         {{"Off", 1}, {"QControlGear", 64}, {"RecallMaxLevel", 2}, {"Terminate", 1}},
         0,
         {},
         ScanProgress(),
         {0, 5},
         {}},

        {"existing sensors at 2 and 9, the type of 9 unreadable",
         1004,
         [](ScriptHarness& h) {
             h.bus.AddSensor(2, 0xFFFFFF, 4);
             h.bus.AddSensor(9, 0xFFFFFF, 6).memoryBanks[0].resize(10);
         },
         {{"CQBallast", 64}, {"CSetDTR 15", 11}, {"CSetDTR1 0", 11}, {"CReadMemLoc", 11}, {"CTerminate", 1}},
         10 * 333,
         {{kTypeLine + "4.0 / 1.0 auf addr 2gefunden", 1}, {kRetryLine + "9", 10}},
         ScanProgress(),
         {2, 9},
         {"Search finished with 1 warning(s). First:  Sensor Typ Readout retry  0.0 / 3.0 auf addr 9"}},
    };
}

// Commands by catalogue name, and with their value where the scripts send a fixed one: a level, a
// DTR load, and the 255 that deletes a short address or picks the units without one. A wrong
// value there changes what the units do but rarely where they end up. Values that carry a short
// address or a search address are pinned by the addresses the units end with.
Counts CommandsByName(const ScriptHarness& h)
{
    static const std::set<std::string> fixed{"DAPC", "SetDTR", "CSetDTR", "CSetDTR1"};
    static const std::set<std::string> addressOr255{"PrgShortAddr", "CPrgShortAddr", "Initialise",
                                                    "CInitialise"};
    Counts counts;
    for (const sim::Payload& p : h.controller.commands) {
        const auto c = sim::DecodeDaliCommand(h.catalogue.get(), p);
        if (!c) {
            ++counts["?"];
            continue;
        }
        const bool withValue = fixed.count(c->name) || (addressOr255.count(c->name) && c->data == 255);
        ++counts[withValue ? c->name + " " + std::to_string(c->data) : c->name];
    }
    return counts;
}

Counts LogByLevelAndText(const ScriptHarness& h)
{
    Counts counts;
    const std::regex digits("[0-9]+");
    for (std::size_t i = 0; i < h.log.size(); ++i) {
        std::string text = h.log[i];
        if (text.rfind("SucheGeraet vonAdresse", 0) == 0 || text.rfind("doppelsuche ", 0) == 0)
            text = std::regex_replace(text, digits, "#");
        ++counts[std::to_string(h.logLevels[i]) + " " + text];
    }
    return counts;
}

} // namespace figures

TEST(SearchScripts, FiguresOfEachScenario)
{
    for (const figures::Scenario& s : figures::Scenarios()) {
        SCOPED_TRACE(s.name);
        ScriptHarness h;
        s.bus(h);
        h.RunResource(s.script);
        EXPECT_EQ(figures::CommandsByName(h), s.commands);
        EXPECT_EQ(h.sleepMs, s.sleepMs);
        EXPECT_EQ(figures::LogByLevelAndText(h), s.log);
        EXPECT_EQ(h.progress, s.progress);
        const bool sensors = s.script == 1002 || s.script == 1004;
        std::vector<int> addresses;
        for (const sim::DaliUnit& u : sensors ? h.bus.sensors : h.bus.gear) {
            addresses.push_back(u.shortAddress);
            EXPECT_EQ(u.groups, 0);
            EXPECT_FALSE(u.initialising && u.connected);
        }
        EXPECT_EQ(addresses, s.addresses);
        EXPECT_EQ(h.boxes, s.boxes);
        EXPECT_TRUE(h.badCalls.empty()) << h.badCalls.front();
    }
}

} // namespace
