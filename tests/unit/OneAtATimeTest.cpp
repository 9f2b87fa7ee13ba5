// Handlers that must not run inside each other's waits.

#include "platform/core/OneAtATime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using platform::OneAtATime;

TEST(OneAtATime, AStartInsideARunningOneWaitsAndRunsOnceInTheOrderOfKinds)
{
    OneAtATime handlers;
    std::string log;
    handlers.Run(1, [&] {
        log += "1(";
        // Asked for inside: none starts here.
        handlers.Run(2, [&] { log += "2"; });
        handlers.Run(0, [&] { log += "0"; });
        handlers.Run(2, [&] { log += "2'"; }); // the last ask counts
        handlers.Run(0, [&] { log += "0'"; });
        EXPECT_TRUE(handlers.Running());
        log += ")";
    });
    EXPECT_EQ(log, "1()0'2'");
    EXPECT_FALSE(handlers.Running());

    // One that waited may ask again: it runs after the others waiting.
    log.clear();
    handlers.Run(0, [&] {
        handlers.Run(1, [&] {
            log += "1";
            handlers.Run(0, [&] { log += "0"; });
        });
        log += "first";
    });
    EXPECT_EQ(log, "first10");
}

TEST(OneAtATime, AFailedHandlerTakesTheWaitingOnesWithIt)
{
    OneAtATime handlers;
    bool waited = false;
    EXPECT_THROW(handlers.Run(0,
                              [&] {
                                  handlers.Run(1, [&] { waited = true; });
                                  throw std::runtime_error("failed");
                              }),
                 std::runtime_error);
    EXPECT_FALSE(waited);
    EXPECT_FALSE(handlers.Running());
    bool ran = false;
    handlers.Run(1, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(waited);
}
