// The simulated controller's entry tables: what it keeps, clears and rejects,
// so that end-to-end tests can trust them.

#include "sim/Controller.h"

#include <gtest/gtest.h>

namespace {

sim::Payload Sealed(sim::Payload p)
{
    sim::SealPayload(p);
    return p;
}

} // namespace

TEST(SimControllerTables, StoreClearAndReject)
{
    sim::Controller c(0x01A2B3C4);
    const sim::Payload stored[] = {
        {0x02, 0x4F, 0x34, 0x12, 0x9A, 0xFF, 0x09, 0x05}, // entry 19, key 3
        {0x0A, 0x07, 0xFF, 0x00, 0x10, 0x04, 0xFF, 0x00},
        {0x0C, 0x03, 0x76, 0x51, 0x01, 0x00, 0xFE, 0x64},
        {0x0B, 0x00, 0x3F, 0x0A, 0x83, 0x05, 0x82, 0x00},
    };
    for (const sim::Payload& p : stored)
        EXPECT_FALSE(c.Receive(Sealed(p), 0));
    EXPECT_EQ(c.buttonEntries[19], (sim::ButtonEntry{3, 0xFF9A1234, 0x09, 0x05}));
    EXPECT_EQ(c.timerEntries[7], (sim::TimerEntry{{0xFF, 0x00, 0x10}, 4, 0xFF, 0x00}));
    EXPECT_EQ(c.startupTimers[3], (sim::StartupTimerEntry{86390, 0xFE, 0x64}));
    EXPECT_EQ(c.sensorEntries[63], (sim::SensorEntry{10, 0x83, 0x05, 0x82, 0x00}));
    EXPECT_TRUE(c.rejected.empty());

    // Messages that name no entry of the tables.
    const sim::Payload outside[] = {
        {0x02, 0x50, 0, 0, 0, 0, 0, 0},             // entry 20
        {0x02, 0xFC, 0, 0, 0, 0, 0, 0},             // the packing of entry -1
        {0x0A, 0x08, 0, 0, 0, 0, 0, 0},             // timer 8
        {0x0C, 0xFF, 0xF6, 0xFF, 0xFF, 0xFF, 0, 0}, // startup entry -1, time -10
        {0x0B, 0x00, 0xFF, 0x01, 0, 0, 0, 0},       // sensor slot 0xFF
        {0x0B, 0x01, 0x00, 0x01, 0, 0, 0, 0},       // byte 1 not zero
    };
    for (const sim::Payload& p : outside)
        c.Receive(Sealed(p), 0);
    EXPECT_EQ(c.rejected.size(), std::size(outside));

    // The clearing forms empty the tables; a key's clearing clears its entry.
    const sim::Payload clearing[] = {
        {0x02, 0x4C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x0A, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x0C, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x0B, 0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    EXPECT_FALSE(c.TablesEmpty());
    for (const sim::Payload& p : clearing)
        c.Receive(Sealed(p), 0);
    EXPECT_TRUE(c.TablesEmpty());
    EXPECT_EQ(c.rejected.size(), std::size(outside));
    EXPECT_EQ(c.configMessages.size(), std::size(stored) + std::size(outside) + std::size(clearing));
}

TEST(SimControllerTables, GearResetKeepsShortAddresses)
{
    sim::DaliBus bus;
    sim::DaliUnit& gear = bus.AddGear(12, 0x123456);
    gear.groups = 0x0F0F;
    gear.scenes[3] = 40;
    gear.maxLevel = 100;
    gear.fadeTime = 4;
    bus.ResetGear();
    EXPECT_EQ(gear.shortAddress, 12);
    EXPECT_TRUE(gear.InResetState());
}
