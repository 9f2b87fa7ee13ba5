// The handlers the user starts run one after another.

#include "platform/core/HandlerGate.h"

#include <gtest/gtest.h>

#include <string>

using platform::HandlerGate;

TEST(HandlerGate, StartsMadeWhileOneRunsOrAHoldLivesRunAfterwardsInTheirOrder)
{
    HandlerGate gate;
    std::string log;
    gate.Start([&] {
        log += "a(";
        gate.Start([&] {
            log += "b(";
            gate.Start([&] { log += "d"; }); // behind c, which waited longer
            log += ")";
        });
        gate.Start([&] { log += "c"; });
        EXPECT_EQ(gate.Waiting(), 2u);
        log += ")";
    });
    EXPECT_EQ(log, "a()b()cd");
    EXPECT_FALSE(gate.Held());

    // A hold alone (a command waiting outside any started handler).
    log.clear();
    {
        const HandlerGate::Hold outer(gate);
        {
            const HandlerGate::Hold inner(gate);
            gate.Start([&] { log += "e"; });
        }
        EXPECT_EQ(log, ""); // still held by the outer one
    }
    EXPECT_EQ(log, "e");
}

TEST(HandlerGate, AnOpeningLetsTheWaitingAndNewStartsInAndThenHoldsAgain)
{
    HandlerGate gate;
    std::string log;
    gate.Start([&] {
        log += "script(";
        {
            const HandlerGate::Hold command(gate);
            gate.Start([&] { log += "stop"; }); // clicked while the script's command waits
        }
        EXPECT_EQ(log, "script(");
        {
            const HandlerGate::Open betweenLines(gate);
            EXPECT_EQ(log, "script(stop");
            gate.Start([&] {
                log += ",panel(";
                gate.Start([&] { log += "later"; }); // inside the panel command: after it
                log += ")";
            });
            EXPECT_EQ(log, "script(stop,panel()later");
        }
        EXPECT_TRUE(gate.Held());
        gate.Start([&] { log += ",end"; });
        log += ")";
    });
    EXPECT_EQ(log, "script(stop,panel()later),end");
    EXPECT_FALSE(gate.Held());
}

TEST(HandlerGate, AKindAskedForAgainWhileItWaitsRunsOnceInItsPlace)
{
    HandlerGate gate;
    std::string log;
    const int list = 0;
    const int otherList = 0;
    gate.Start([&] {
        gate.Start([&] { log += "list1"; }, &list);
        gate.Start([&] { log += ",button"; });
        gate.Start([&] { log += ",other"; }, &otherList);
        gate.Start([&] { log += "list2"; }, &list); // the later ask, in the first one's place
        gate.Start([&] { log += ",button"; });      // no kind: each runs
        EXPECT_EQ(gate.Waiting(), 4u);
    });
    EXPECT_EQ(log, "list2,button,other,button");

    // Once it has run, the same kind waits anew.
    log.clear();
    gate.Start([&] {
        gate.Start(
            [&] {
                log += "a";
                gate.Start([&] { log += "b"; }, &list);
            },
            &list);
    });
    EXPECT_EQ(log, "ab");
}
