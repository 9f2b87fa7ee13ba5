// The simulated installation, driven as the program would drive it: plain read() and write() on
// the pty's program side, with packets built here by hand.

#include "link/Crc8.h"
#include "sim/Installation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint32_t kController = 0x01A2B3C4;
constexpr uint32_t kChip = 0x0184A23F;

uint8_t Crc(const Bytes& b, size_t from, size_t to)
{
    return enocean::Crc8(std::span(b).subspan(from, to - from));
}

Bytes Frame(uint8_t type, const Bytes& data, const Bytes& opt)
{
    Bytes f = {0x55, uint8_t(data.size() >> 8), uint8_t(data.size()), uint8_t(opt.size()), type, 0};
    f[5] = Crc(f, 1, 5);
    f.insert(f.end(), data.begin(), data.end());
    f.insert(f.end(), opt.begin(), opt.end());
    f.push_back(Crc(f, 6, f.size()));
    return f;
}

// The 29-byte radio packet the program sends to a controller.
Bytes RadioPacket(Bytes payload, uint32_t dest)
{
    payload.resize(9);
    payload[8] = enocean::Crc8(std::span(payload).first(8));
    Bytes data = {0xD1};
    data.insert(data.end(), payload.begin(), payload.end());
    data.insert(data.end(), {0, 0, 0, 0, 0});
    return Frame(1, data,
                 {3, uint8_t(dest >> 24), uint8_t(dest >> 16), uint8_t(dest >> 8), uint8_t(dest), 0xFF, 0});
}

// A DALI command message: frame lowest byte first.
Bytes DaliPayload(uint32_t frame, int bits, bool answer, bool twice)
{
    uint8_t flags = 0;
    if (twice)
        flags = 0x40 | uint8_t((2 * bits + 6) & 0x3F);
    else if (answer)
        flags = 0x80 | uint8_t((2 * bits + 8) & 0x3F);
    Bytes p = {0x00, uint8_t(0x20 | bits), flags, uint8_t(frame), uint8_t(frame >> 8), 0, 0, 0, 0};
    if (bits == 24) p[5] = uint8_t(frame >> 16);
    return p;
}

const Bytes kOk = {0x55, 0x00, 0x01, 0x00, 0x02, 0x65, 0x00, 0x00};

struct Answer {
    uint8_t status = 0;
    uint8_t value = 0;
};

class SimPty : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sim.With([](sim::Model& m) { m.AddController(kController); });
        ASSERT_TRUE(sim.Start()) << sim.Error();
        fd = ::open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        if (fd >= 0) ::close(fd);
        sim.Stop();
    }

    void Write(const Bytes& b) { ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size())); }

    // One read() as the program's poll makes it: whatever is there when the first byte arrives.
    Bytes ReadChunk(int waitMs)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return {};
        Bytes b(512);
        const ssize_t n = ::read(fd, b.data(), b.size());
        b.resize(n > 0 ? size_t(n) : 0);
        return b;
    }

    // The next `count` bytes however they are split into reads, fewer when they stop coming
    // before waitMs. The sim keeps packets in separate chunks only while the reader keeps up, so
    // a loaded machine may hand over two at once; bytes past `count` stay for the next read.
    Bytes ReadBytes(size_t count, int waitMs = 500)
    {
        Bytes b(count);
        size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (got < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
            const ssize_t n = ::read(fd, b.data() + got, count - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        b.resize(got);
        return b;
    }

    // Exactly one frame, its CRCs checked here; empty when none comes.
    Bytes ReadFrame(int waitMs = 500)
    {
        Bytes f;
        auto need = [&]() -> size_t { return f.size() < 6 ? 6 : size_t(f[1] << 8 | f[2]) + f[3] + 7; };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (f.size() < need()) {
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now())
                                     .count());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return {};
            uint8_t c;
            if (::read(fd, &c, 1) != 1) return {};
            if (f.empty() && c != 0x55) continue;
            f.push_back(c);
        }
        EXPECT_EQ(f[5], Crc(f, 1, 5)) << "header CRC";
        EXPECT_EQ(f.back(), Crc(f, 6, f.size() - 1)) << "data CRC";
        return f;
    }

    // Sends one DALI frame through the controller and takes the stick's acknowledgement and the
    // controller's answer.
    Answer Dali(uint32_t frame, int bits = 16, bool answer = false, bool twice = false)
    {
        const Bytes payload = DaliPayload(frame, bits, answer, twice);
        Write(RadioPacket(payload, kController));
        EXPECT_EQ(ReadFrame(), kOk);
        const Bytes a = ReadFrame();
        if (a.size() != 29) {
            ADD_FAILURE() << "no answer to frame " << std::hex << frame;
            return {};
        }
        EXPECT_EQ(a[6], 0xD1);
        EXPECT_EQ(Bytes(a.begin() + 16, a.begin() + 20), (Bytes{0x01, 0xA2, 0xB3, 0xC4})); // sender
        EXPECT_EQ(Bytes(a.begin() + 22, a.begin() + 26), (Bytes{0x01, 0x84, 0xA2, 0x3F})); // the stick
        EXPECT_EQ(a[7], 0x00);
        EXPECT_EQ(a[8], 0x20 | bits);
        EXPECT_EQ(a[15], Crc(a, 7, 15)) << "payload CRC";
        // The echo the program compares: frame bytes lowest first from payload byte 3.
        for (int i = 0; i < bits / 8; ++i)
            EXPECT_EQ(a[10 + i], payload[3 + i]) << "echo byte " << i;
        return {a[13], a[14]};
    }
    Answer Query(uint32_t frame, int bits = 16) { return Dali(frame, bits, true, false); }
    void Config(uint32_t frame, int bits = 16) { EXPECT_EQ(Dali(frame, bits, false, true).status, 2); }

    // Sends only the search address bytes that changed, as the search scripts do.
    void SetSearch(uint32_t s, int bits = 16, bool all = false)
    {
        const uint32_t pre = bits == 24 ? 0xFF0000 : 0;
        const uint32_t ops[] = {0xB100, 0xB300, 0xB500};
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;
            if (all || ((s ^ lastSearch) >> shift & 0xFF)) Dali(pre | ops[i] | (s >> shift & 0xFF), bits);
        }
        lastSearch = s;
    }

    // The random-address search of IEC 62386-102: find the lowest random address by bisection,
    // give it the next short address, withdraw it, until COMPARE goes unanswered.
    int Commission(int firstShort, int bits = 16)
    {
        const uint32_t pre = bits == 24 ? 0xFF0000 : 0;
        Dali(pre | 0xA100, bits);   // TERMINATE
        Config(pre | 0xA5FF, bits); // INITIALISE devices without short address
        Config(pre | 0xA700, bits); // RANDOMISE
        int next = firstShort;
        for (;;) {
            SetSearch(0xFFFFFF, bits, true);
            if (Query(pre | 0xA900, bits).status == 3) break;
            uint32_t lo = 0, hi = 0xFFFFFF;
            while (lo < hi) {
                const uint32_t mid = (lo + hi) / 2;
                SetSearch(mid, bits);
                if (Query(pre | 0xA900, bits).status != 3)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            SetSearch(lo, bits);
            Dali(pre | 0xB700 | uint32_t(next * 2 + 1), bits); // PROGRAM SHORT ADDRESS
            Dali(pre | 0xAB00, bits);                          // WITHDRAW
            ++next;
        }
        Dali(pre | 0xA100, bits);
        return next - firstShort;
    }

    sim::Installation sim;
    int fd = -1;
    uint32_t lastSearch = 0;
};

// --- the stick ---

TEST_F(SimPty, StickAnswersVersionResetAndBaseIdWrites)
{
    sim.With([](sim::Model& m) { m.stick.chipId = 0xDEADBEEF; });
    Write({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09});
    Bytes v = ReadFrame();
    ASSERT_EQ(v.size(), 40u);
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 7), (Bytes{0x55, 0x00, 0x21, 0x00, 0x02, 0x26, 0x00}));
    EXPECT_EQ(Bytes(v.begin() + 15, v.begin() + 19), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));

    Write({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E});
    EXPECT_EQ(ReadFrame(), kOk);

    auto writeBase = [&](uint32_t id) {
        Write(Frame(5, {0x07, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)}, {}));
        Bytes r = ReadFrame();
        EXPECT_EQ(r.size(), 8u);
        return r.size() == 8 ? r[6] : 0xEE;
    };
    // The program's own example bytes for FF800000.
    Write({0x55, 0x00, 0x05, 0x00, 0x05, 0xDB, 0x07, 0xFF, 0x80, 0x00, 0x00, 0xF3});
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_EQ(writeBase(0x7F800000), 0x90);
    EXPECT_EQ(writeBase(0xFFFFFF81), 0x90);
    EXPECT_EQ(writeBase(0xFF7FFFFF), 0x90);
    for (int i = 2; i <= 10; ++i)
        EXPECT_EQ(writeBase(0xFFFFFF80), 0x00) << "change " << i;
    EXPECT_EQ(writeBase(0xFF800080), 0x91);
    sim.With([](sim::Model& m) { m.stick.scriptedBaseIdReturns.push_back(0x82); });
    EXPECT_EQ(writeBase(0xFF800080), 0x82);

    sim.With([](sim::Model& m) {
        EXPECT_EQ(m.stick.baseId, 0xFFFFFF80u);
        EXPECT_EQ(m.stick.baseIdChanges, 10);
        EXPECT_EQ(m.stick.resets, 1);
    });
}

TEST_F(SimPty, StickDropsBadFramesAndSkipsNoise)
{
    Bytes bad = {0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x0A}; // data CRC off by one
    Write(bad);
    Write({0x55, 0x00, 0x01, 0x00, 0x05, 0x71, 0x03, 0x09}); // header CRC wrong
    EXPECT_TRUE(ReadFrame(150).empty());
    Write({0x00, 0x12, 0x55, 0x34, 0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E});
    EXPECT_EQ(ReadFrame(), kOk);
    const sim::Stats s = sim.GetStats();
    EXPECT_EQ(s.packetsFromPc, 1u);
    EXPECT_GE(s.crcErrors, 2u);
}

// --- the controller ---

TEST_F(SimPty, ControllerAnswersOnlyItsOwnGoodDaliMessagesAndRecordsConfiguration)
{
    sim.With([](sim::Model& m) { m.controllers[0].bus.AddGear(3); });
    EXPECT_EQ(Query(0x0791).status, 1); // QControlGear, short address 3
    EXPECT_EQ(Query(0x0791).value, 0xFF);

    // Another controller's ID: the stick acknowledges, nobody answers.
    Write(RadioPacket(DaliPayload(0x0791, 16, true, false), 0x01020304));
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_TRUE(ReadFrame(150).empty());

    // A payload with a wrong CRC is not acted on.
    Bytes packet = RadioPacket(DaliPayload(0x0791, 16, true, false), kController);
    packet[15] ^= 0x01;
    packet[28] = Crc(packet, 6, 28);
    Write(packet);
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_TRUE(ReadFrame(150).empty());

    // Configuration messages get no answer and are kept.
    const Bytes button = {0x02, 0x05, 0x12, 0x34, 0x56, 0x78, 0x10, 0x20};
    const Bytes sensor = {0x0B, 0x00, 0x01, 0x0A, 0x83, 0x05, 0x82, 0x00};
    Write(RadioPacket(button, kController));
    EXPECT_EQ(ReadFrame(), kOk);
    Write(RadioPacket(sensor, kController));
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_TRUE(ReadFrame(150).empty());
    sim.With([&](sim::Model& m) {
        const sim::Controller& c = m.controllers[0];
        ASSERT_EQ(c.configMessages.size(), 2u);
        EXPECT_EQ(c.configMessages[0][5], 0x78);
        EXPECT_EQ(c.ConfigMessages(sim::kSensorConfig).size(), 1u);
        EXPECT_EQ(c.ConfigMessages(sim::kSensorConfig)[0][4], 0x83);
        EXPECT_EQ(c.badPayloads, 1u);
        EXPECT_EQ(c.commands.size(), 2u);
    });
}

// The sim holds the answer back while the acknowledgement is unread, but on a loaded machine
// both may still reach the reader in one chunk, so only their bytes and order are checked.
TEST_F(SimPty, AcknowledgementComesWholeBeforeTheAnswer)
{
    sim.With([](sim::Model& m) { m.controllers[0].bus.AddGear(0); });
    Write(RadioPacket(DaliPayload(0x0191, 16, true, false), kController));
    std::this_thread::sleep_for(40ms); // both are ready long before this read
    EXPECT_EQ(ReadBytes(8), kOk);
    EXPECT_EQ(ReadFrame().size(), 29u);
}

// --- the DALI bus ---

TEST_F(SimPty, QueriesAnswerFromTheGearState)
{
    sim.With([](sim::Model& m) {
        sim::DaliUnit& g = m.controllers[0].bus.AddGear(5, 0x123456);
        g.actualLevel = 100;
        g.maxLevel = 200;
        g.minLevel = 10;
        g.powerOnLevel = 150;
        g.systemFailureLevel = 160;
        g.fadeTime = 3;
        g.fadeRate = 9;
        g.groups = 0x0204; // groups 2 and 9
        g.scenes[4] = 77;
        g.powerFailure = false;
        m.controllers[0].bus.AddGear(6);
    });
    struct Case {
        uint32_t frame;
        uint8_t status;
        uint8_t value;
    };
    const Case cases[] = {
        {0x0B91, 1, 0xFF}, // QControlGear
        {0x0D91, 1, 0xFF}, // another unit at 6
        {0x0F91, 3, 0},    // nobody at 7
        {0xFF91, 4, 0},    // broadcast: both answer at once
        {0x0BA0, 1, 100},  // QActualLevel
        {0x0BA1, 1, 200},  // QMaxLevel
        {0x0BA2, 1, 10},   // QMinLevel
        {0x0BA3, 1, 150},  // QPowerOnLevel
        {0x0BA4, 1, 160},  // QSysFailureLevel
        {0x0BA5, 1, 0x39}, // QFadeTimeRate
        {0x0BC0, 1, 0x04}, // QGroups0_7
        {0x0BC1, 1, 0x02}, // QGroups8_15
        {0x0BB4, 1, 77},   // QSceneLevel 4
        {0x0BB5, 1, 255},  // QSceneLevel 5: not in the scene
        {0x0BC2, 1, 0x12}, // QRndAddress_H
        {0x0BC3, 1, 0x34}, // QRndAddress_M
        {0x0BC4, 1, 0x56}, // QRndAddress_L
        {0x0B96, 3, 0},    // QMissingShortAddr: it has one
        {0x0B90, 1, 0x04}, // QStatus: lamp on
        {0x8591, 1, 0xFF}, // QControlGear to group 2
        {0x8791, 3, 0},    // group 3 is empty
    };
    for (const Case& c : cases) {
        const Answer a = Query(c.frame);
        EXPECT_EQ(a.status, c.status) << std::hex << c.frame;
        EXPECT_EQ(a.value, c.value) << std::hex << c.frame;
    }
    // A command without an answer is acknowledged as sent.
    EXPECT_EQ(Dali(0x0B00).status, 2);
    EXPECT_EQ(Query(0x0BA0).value, 0);
}

TEST_F(SimPty, ConfigurationCommandsTakeEffectOnlyWhenSentTwice)
{
    sim.With([](sim::Model& m) { m.controllers[0].bus.AddGear(2); });
    Dali(0xA3C8); // DTR = 200
    Dali(0x052A); // StDTRMax, once
    EXPECT_EQ(Query(0x05A1).value, 254);
    Dali(0x052A); // again, but the query came between
    Dali(0xA3C8);
    Dali(0x052A);
    std::this_thread::sleep_for(120ms);
    Dali(0x052A); // the second copy too late
    EXPECT_EQ(Query(0x05A1).value, 254);
    Config(0x052A); // with the send-twice flag
    EXPECT_EQ(Query(0x05A1).value, 200);

    sim.With([](sim::Model& m) {
        // The flagged command put both copies on the wire; only the second acted.
        const auto& log = m.controllers[0].bus.log;
        ASSERT_GE(log.size(), 3u);
        const sim::BusFrame& first = log[log.size() - 3];
        const sim::BusFrame& second = log[log.size() - 2];
        EXPECT_EQ(first.value, 0x052Au);
        EXPECT_FALSE(first.executed);
        EXPECT_EQ(second.value, 0x052Au);
        EXPECT_TRUE(second.executed);
        EXPECT_LE(second.timeMs - first.timeMs, 100.0);
    });
}

TEST_F(SimPty, GroupsScenesAndSettingsAreStored)
{
    sim.With([](sim::Model& m) {
        m.controllers[0].bus.AddGear(1);
        m.controllers[0].bus.AddGear(2);
    });
    Config(0x0362); // AddTGroup 2
    Config(0x0369); // AddTGroup 9
    Config(0x0560); // device 2 into group 0
    Config(0x0372); // RemoveFGroup 2
    EXPECT_EQ(Query(0x03C0).value, 0x00);
    EXPECT_EQ(Query(0x03C1).value, 0x02);

    Dali(0xA380);   // DTR 128
    Config(0x0343); // StDTRScene 3
    EXPECT_EQ(Query(0x03B3).value, 128);
    Dali(0xFF13); // GoToScene 3, broadcast: only device 1 has the scene
    EXPECT_EQ(Query(0x03A0).value, 128);
    EXPECT_EQ(Query(0x05A0).value, 254);
    Config(0x0353); // RemFScene 3
    EXPECT_EQ(Query(0x03B3).value, 255);

    struct Setting {
        uint8_t dtr, store, query, expected;
    };
    const Setting settings[] = {
        {30, 0x2D, 0xA3, 30},   // power on
        {40, 0x2C, 0xA4, 40},   // system failure
        {20, 0x2B, 0xA2, 20},   // min
        {220, 0x2A, 0xA1, 220}, // max
        {5, 0x2E, 0xA5, 0x57},  // fade time 5, fade rate still 7
        {20, 0x2F, 0xA5, 0x5F}, // fade rate beyond 15 is stored as 15
    };
    for (const Setting& s : settings) {
        Dali(0xA300 | s.dtr);
        Config(0x0300 | s.store);
        EXPECT_EQ(Query(0x0300 | s.query).value, s.expected) << int(s.store);
    }
    Dali(0x0202); // DAPC 2 to device 1: below min, clamps to 20
    EXPECT_EQ(Query(0x03A0).value, 20);
    Dali(0x0305); // RecallMaxLevel
    EXPECT_EQ(Query(0x03A0).value, 220);
    Dali(0x8064); // DAPC 100 to group 0: device 2 only
    EXPECT_EQ(Query(0x05A0).value, 100);
    EXPECT_EQ(Query(0x03A0).value, 220);
    Dali(0xFF00); // Off to all
    EXPECT_EQ(Query(0x05A0).value, 0);

    Config(0xFF20); // Reset all
    EXPECT_EQ(Query(0x03A1).value, 254);
    EXPECT_EQ(Query(0x05C0).value, 0);
    EXPECT_EQ(Query(0x03A5).value, 0x07);
    EXPECT_EQ(Query(0x0391).status, 1); // the short address survives a reset
}

TEST_F(SimPty, RandomAddressSearchFindsEveryDevice)
{
    const uint32_t randoms[] = {0x800000, 0x000001, 0xFFFFFE, 0x123456, 0x123457, 0x7FFFFF};
    sim.With([&](sim::Model& m) {
        m.controllers[0].bus.AddGear(0); // already addressed: stays out of the search
        for (uint32_t r : randoms)
            m.controllers[0].bus.AddGear().nextRandom.push_back(r);
    });
    EXPECT_EQ(Commission(1), 6);
    sim.With([&](sim::Model& m) {
        const auto& gear = m.controllers[0].bus.gear;
        EXPECT_EQ(gear[0].shortAddress, 0);
        // Found lowest random address first.
        EXPECT_EQ(gear[2].shortAddress, 1);
        EXPECT_EQ(gear[4].shortAddress, 2);
        EXPECT_EQ(gear[5].shortAddress, 3);
        EXPECT_EQ(gear[6].shortAddress, 4);
        EXPECT_EQ(gear[1].shortAddress, 5);
        EXPECT_EQ(gear[3].shortAddress, 6);
        for (const auto& g : gear)
            EXPECT_FALSE(g.initialising);
    });
    for (int a = 0; a <= 6; ++a)
        EXPECT_EQ(Query(uint32_t(2 * a + 1) << 8 | 0x91).status, 1) << a;
    EXPECT_EQ(Query(0x0F91).status, 3);
    EXPECT_EQ(Query(0xFF96).status, 3); // nobody is missing a short address
}

TEST_F(SimPty, SharedRandomAddressesEndOnOneShortAddressAndCollide)
{
    sim.With([&](sim::Model& m) {
        m.controllers[0].bus.AddGear().nextRandom.push_back(0x400000);
        m.controllers[0].bus.AddGear().nextRandom.push_back(0x400000);
    });
    EXPECT_EQ(Commission(0), 1);
    EXPECT_EQ(Query(0x0191).status, 4);
    // Found again by short address: INITIALISE 2a+1 lets only the units at 0 take part.
    sim.With([&](sim::Model& m) {
        m.controllers[0].bus.gear[0].nextRandom.push_back(0x500000);
        m.controllers[0].bus.gear[1].nextRandom.push_back(0x100000);
    });
    Dali(0xA100);
    Config(0xA501);
    Config(0xA700);
    SetSearch(0x100000, 16, true);
    EXPECT_EQ(Query(0xA900).status, 1);
    Dali(0xB703); // the lower one moves to short address 1
    Dali(0xA100);
    EXPECT_EQ(Query(0x0191).status, 1);
    EXPECT_EQ(Query(0x0391).status, 1);
}

TEST_F(SimPty, ResetSequenceDeletesEveryShortAddress)
{
    sim.With([](sim::Model& m) {
        m.controllers[0].bus.AddGear(0, 0x111111);
        m.controllers[0].bus.AddGear(7, 0x222222);
        m.controllers[0].bus.AddGear(7, 0x333333);
    });
    Config(0xFF20);                     // Reset
    Dali(0xA100);                       // Terminate
    Config(0xA500);                     // Initialise all
    Dali(0xB7FF);                       // PrgShortAddr 0xFF
    Dali(0xA100);                       // Terminate
    EXPECT_EQ(Query(0xFF96).status, 4); // QMissingShortAddr: all three say yes
    sim.With([](sim::Model& m) {
        for (const auto& g : m.controllers[0].bus.gear)
            EXPECT_EQ(g.shortAddress, sim::kNoShortAddress);
    });
}

TEST_F(SimPty, SensorsLiveOnTwentyFourBitFrames)
{
    sim.With([](sim::Model& m) {
        m.controllers[0].bus.AddGear(4);
        m.controllers[0].bus.AddSensor(4, 0x222222, 7);
        m.controllers[0].bus.AddSensor(sim::kNoShortAddress, 0x333333, 9);
    });
    EXPECT_EQ(Query(0xFF0991, 24).status, 1); // CQBallast 4
    EXPECT_EQ(Query(0xFF0B91, 24).status, 3); // nobody at 5
    Dali(0xFFA30F, 24);                       // CSetDTR 15
    Dali(0xFFC300, 24);                       // CSetDTR1 0
    const Answer type = Query(0xFF09C5, 24);  // CReadMemLoc 4
    EXPECT_EQ(type.status, 1);
    EXPECT_EQ(type.value, 7);

    Dali(0xFF0905, 24); // CRecallMaxLevel 4: its indicator
    sim.With([](sim::Model& m) {
        EXPECT_TRUE(m.controllers[0].bus.sensors[0].IndicatorOn());
        EXPECT_FALSE(m.controllers[0].bus.sensors[1].IndicatorOn());
    });
    Dali(0x0900); // a gear command to short address 4 leaves the sensor alone
    sim.With([](sim::Model& m) {
        EXPECT_TRUE(m.controllers[0].bus.sensors[0].IndicatorOn());
        EXPECT_EQ(m.controllers[0].bus.gear[0].actualLevel, 0);
    });
    Dali(0xFFFF00, 24); // COff to all
    sim.With([](sim::Model& m) {
        EXPECT_FALSE(m.controllers[0].bus.sensors[0].IndicatorOn());
        EXPECT_EQ(m.controllers[0].bus.gear[0].actualLevel, 0);
    });

    // The new-sensor search gives the unaddressed one a short address of its own.
    EXPECT_EQ(Commission(5, 24), 1);
    sim.With([](sim::Model& m) { EXPECT_EQ(m.controllers[0].bus.sensors[1].shortAddress, 5); });
    EXPECT_EQ(Query(0x0B91).status, 3); // not as a control gear
}

// --- faults ---

TEST_F(SimPty, AnswersToOneFrameAreLostWhileTheGearStillActs)
{
    sim.With([](sim::Model& m) {
        m.controllers[0].bus.AddGear(0).groups = 0x0300;
        m.faults.dropFrame = 0x0178; // RemoveFGroup 8 to short address 0
        m.faults.dropFrameAnswers = 1;
    });
    const Bytes remove8 = RadioPacket(DaliPayload(0x0178, 16, false, true), kController);
    const Bytes remove9 = RadioPacket(DaliPayload(0x0179, 16, false, true), kController);
    Write(remove8);
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_TRUE(ReadFrame(150).empty());
    sim.With([](sim::Model& m) { EXPECT_EQ(m.controllers[0].bus.gear[0].groups, 0x0200); });
    Write(remove9);
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_EQ(ReadFrame(300).size(), 29u); // another frame is answered
    Write(remove8);
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_EQ(ReadFrame(300).size(), 29u); // only the next one was lost
    sim.With([](sim::Model& m) { EXPECT_EQ(m.controllers[0].bus.gear[0].groups, 0); });
}

TEST_F(SimPty, FaultsLoseDelayAndCorruptAnswers)
{
    sim.With([](sim::Model& m) {
        m.controllers[0].bus.AddGear(0);
        m.faults.dropAnswers = 1;
    });
    const Bytes query = RadioPacket(DaliPayload(0x0191, 16, true, false), kController);
    Write(query);
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_TRUE(ReadFrame(150).empty());
    EXPECT_EQ(Query(0x0191).status, 1); // only the next one was lost

    // Timed from the write: a reader that is itself late must not see the delay as too short.
    sim.With([](sim::Model& m) { m.faults.answerDelayMs = 200; });
    const auto sent = std::chrono::steady_clock::now();
    Write(query);
    EXPECT_EQ(ReadFrame(), kOk);
    EXPECT_EQ(ReadFrame().size(), 29u);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 200ms);

    sim.With([](sim::Model& m) {
        m.faults.answerDelayMs = 0;
        m.faults.corruptField = sim::CrcField::Payload;
        m.faults.corruptCount = 1;
    });
    Write(query);
    EXPECT_EQ(ReadFrame(), kOk); // the acknowledgement is no controller answer
    Bytes a = ReadFrame();       // ESP3 CRCs right (checked there), payload CRC wrong
    ASSERT_EQ(a.size(), 29u);
    EXPECT_NE(a[15], Crc(a, 7, 15));

    sim.With([](sim::Model& m) {
        m.faults.corruptField = sim::CrcField::Header;
        m.faults.corruptCount = 1;
    });
    Write(query);
    Bytes raw = ReadBytes(8, 200); // the acknowledgement, its header CRC wrong
    ASSERT_EQ(raw.size(), 8u);
    EXPECT_EQ(raw[0], 0x55);
    EXPECT_NE(raw[5], Crc(raw, 1, 5));
    EXPECT_EQ(ReadFrame().size(), 29u);
}

TEST_F(SimPty, FaultsShapeTheChunks)
{
    sim.With([](sim::Model& m) {
        m.controllers[0].bus.AddGear(0);
        m.faults.merge = true;
    });
    const Bytes query = RadioPacket(DaliPayload(0x0191, 16, true, false), kController);
    Write(query);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ReadChunk(200).size(), 8u + 29u);

    sim.With([](sim::Model& m) {
        m.faults.merge = false;
        m.faults.splitParts = 2;
        m.faults.splitGapMs = 40;
    });
    // The two halves may reach a late reader together, but never before the gap has passed.
    const auto sent = std::chrono::steady_clock::now();
    Write({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09});
    EXPECT_EQ(ReadFrame().size(), 40u);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 40ms);

    sim.With([](sim::Model& m) {
        m.faults.splitParts = 1;
        m.faults.noiseBytes = 5;
    });
    Write({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E});
    Bytes noisy = ReadBytes(13, 200);
    ASSERT_EQ(noisy.size(), 13u);
    EXPECT_EQ(Bytes(noisy.begin() + 5, noisy.end()), kOk);

    sim.With([](sim::Model& m) {
        m.faults.noiseBytes = 0;
        m.faults.silent = true;
    });
    Write(query);
    EXPECT_TRUE(ReadChunk(150).empty());
    sim.With([](sim::Model& m) { EXPECT_TRUE(m.controllers[0].commands.size() == 1); });
}

TEST_F(SimPty, VanishingMakesTheProgramsWriteFail)
{
    Write({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E});
    EXPECT_EQ(ReadFrame(), kOk);
    sim.Vanish();
    EXPECT_TRUE(sim.Vanished());
    const Bytes reset = {0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x02, 0x0E};
    errno = 0;
    EXPECT_EQ(::write(fd, reset.data(), reset.size()), -1);
    EXPECT_EQ(errno, EIO);
}

// --- injection ---

TEST_F(SimPty, InjectsPushButtonsAndAnnouncements)
{
    sim.InjectButton(0x0029ABCD, 0x30, 74);
    const Bytes b = ReadFrame();
    ASSERT_EQ(b.size(), 21u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0x55, 0x00, 0x07, 0x07, 0x01}));
    EXPECT_EQ(b[6], 0xF6);
    EXPECT_EQ(b[7], 0x30);
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 12), (Bytes{0x00, 0x29, 0xAB, 0xCD}));
    EXPECT_EQ(b[18], 74);

    sim.With([](sim::Model& m) { m.controllers[0].signal = 55; });
    sim.Announce(kController);
    const Bytes a = ReadFrame();
    ASSERT_EQ(a.size(), 29u);
    EXPECT_EQ(a[6], 0xD1);
    EXPECT_EQ(a[7], 0x06);
    EXPECT_EQ(a[8], 0x06);
    EXPECT_EQ(Bytes(a.begin() + 16, a.begin() + 20), (Bytes{0x01, 0xA2, 0xB3, 0xC4}));
    EXPECT_EQ(Bytes(a.begin() + 22, a.begin() + 26), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(a[26], 55);
}

} // namespace
