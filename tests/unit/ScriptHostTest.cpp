// The script host's functions, hook and error reporting, run in-process.

#include "ScriptHarness.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Strings = std::vector<std::string>;

TEST(ScriptHost, HostFunctionsReadArgumentsFromTheEndAndAnswerWithFloats)
{
    ScriptHarness h;
    h.bus.AddGear(3).actualLevel = 200;
    h.RunText("local s, v = SendDali('QActualLevel', 0, 's', 3, 0, 1)\n"
              "AddLogg(100, v .. ' / ' .. s)\n"
              "AddLogg(100, SendDali('Off', 0, 'bb', 0, 0, 1))\n"
              "AddLogg(100, select('#', SendDali('Off', 0, '', 0, 0, 1)))\n"
              "AddLogg(100, DefineBallast(1, 0, 7))\n"
              "DefineBallast(1, 0, 7)\n"
              "DefineBallast(1, 0, -1)\n"
              "AddLogg(100, DefineBallast(2, 0, 8))\n"
              "AddLogg(100, DefineSensor(1, 0, 3, 5))\n"
              "DefineBallast(-1)\n" // too few arguments: the last is the address, the others nil
              "AddLogg('x')\n");
    EXPECT_EQ(h.log, (Strings{"200.0 / 1.0", "-99.0", "1", "1.0", "-1.0", "1.0", "x"}));
    EXPECT_EQ(h.boxes, (Strings{"Addr Mode length is wrong!", "Addr Mode length is wrong!", "error"}));
    // Only the query went out; the bad mode texts sent nothing.
    EXPECT_EQ(h.Commands(), (Strings{"QActualLevel s 3"}));
    EXPECT_EQ(h.devices, (Strings{"7"}));
    EXPECT_EQ(h.Present("Device", 7), "1");
    EXPECT_EQ(h.Present("Device", -1), "0");
    EXPECT_EQ(h.Present("Device", 8), "");
    EXPECT_EQ(h.sensors, (Strings{"3"}));
    EXPECT_EQ(h.Present("Sensor", 3), "1");
    EXPECT_FALSE(h.model.ValueExists("Sensor3", "type"));

    h.RunText("DefineBallast(0, 0, 7)");
    EXPECT_TRUE(h.devices.empty());
    EXPECT_EQ(h.Present("Device", 7), "0");
}

TEST(ScriptHost, SleepWaitsInSlicesAndPumpsAfterEach)
{
    struct Case {
        const char* call;
        std::vector<int> slices;
    };
    const Case cases[] = {
        {"Sleep(0)", {}},        {"Sleep(-5)", {}},
        {"Sleep(333.5)", {}}, // a fraction reads as 0
        {"Sleep('100')", {100}}, {"Sleep(1000)", {333, 333, 333, 1}},
    };
    ScriptHarness baseline;
    baseline.RunText("local x = 0");
    for (const Case& c : cases) {
        ScriptHarness h;
        h.RunText(c.call);
        EXPECT_EQ(h.slices, c.slices) << c.call;
        EXPECT_EQ(h.pumps - baseline.pumps, int(c.slices.size())) << c.call;
        EXPECT_TRUE(h.boxes.empty()) << c.call;
    }
}

TEST(ScriptHost, ProgressIsLimitedAbove)
{
    ScriptHarness h;
    h.RunText("Progress(150) Progress(63) Progress(-5) Progress(12.5)");
    EXPECT_EQ(h.progress, (std::vector<int>{100, 63, -5, 0}));
}

TEST(ScriptHost, ErrorsAreShownOnceWithTheirPosition)
{
    ScriptHarness h;
    h.RunText("x = 1\nundefinedFunction()\nAddLogg(1, 'not reached')\n");
    EXPECT_EQ(h.boxes,
              (Strings{"[string \"x = 1...\"]:2: attempt to call a nil value (global 'undefinedFunction')"}));
    EXPECT_TRUE(h.log.empty());

    h.boxes.clear();
    h.RunText("x = = 1");
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].rfind("[string \"x = = 1\"]:1:", 0), 0u) << h.boxes[0];

    // An error value that is no text shows empty.
    h.boxes.clear();
    h.RunText("error({})");
    EXPECT_EQ(h.boxes, (Strings{""}));
}

TEST(ScriptHost, EveryRunStartsWithoutTheGlobalsOfTheLast)
{
    ScriptHarness h;
    h.RunText("leftOver = 5");
    h.RunText("AddLogg(1, tostring(leftOver))");
    EXPECT_EQ(h.log, (Strings{"nil"}));
    EXPECT_EQ(script::LuaState, nullptr);
}

TEST(ScriptHost, StopTakesEffectAtTheNextLineAfterASleep)
{
    ScriptHarness h;
    // The stop button is pressed while Sleep pumps.
    h.onPump = [&] {
        if (!h.slices.empty()) h.breakRequested = true;
    };
    h.RunText("Sleep(3000)\nAddLogg(1, 'after')\n");
    EXPECT_EQ(std::accumulate(h.slices.begin(), h.slices.end(), 0), 3000);
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.boxes, (Strings{"Break by user"}));

    // Inside a function the message carries the calling line's position.
    ScriptHarness nested;
    nested.onPump = [&] {
        if (nested.lastLine == 1) nested.breakRequested = true;
    };
    nested.RunText("function f()\n  local a = 1\n  return a\nend\nf()\nAddLogg(1, 'after')\n");
    EXPECT_EQ(nested.boxes, (Strings{"[string \"function f()...\"]:5: Break by user"}));
    EXPECT_TRUE(nested.log.empty());
}

TEST(ScriptHost, TheHookShowsTheLineAndItsLocals)
{
    ScriptHarness h;
    h.RunText("local a = 5\nlocal b = 'x'\nlocal c = {}\nlocal d = 2.5\nAddLogg(1, 'y')\n");
    EXPECT_EQ(h.lastLine, 4);
    // Unnamed stack slots follow under the interpreter's own name.
    ASSERT_GE(h.lastLocals.size(), 4u);
    EXPECT_EQ(h.lastLocals.back().name, "(*temporary)");
    const Strings shown = {h.lastLocals[0].name + "=" + h.lastLocals[0].value,
                           h.lastLocals[1].name + "=" + h.lastLocals[1].value,
                           h.lastLocals[2].name + "=" + h.lastLocals[2].value,
                           h.lastLocals[3].name + "=" + h.lastLocals[3].value};
    EXPECT_EQ(shown, (Strings{"a=5", "b=x", "c=", "d=2.5"}));
}

TEST(ScriptHost, AnUnansweredQueryEndsTheScript)
{
    const char* text = "DefineBallast(1, 0, 1)\n"
                       "AddLogg(1, SendDali('Off', 0, 'b', 0, 0, 1))\n" // no answer expected: goes on
                       "local s = SendDali('QControlGear', 0, 's', 5, 0, 1) DefineBallast(1, 0, 5)\n"
                       "DefineBallast(1, 0, 6)\n";
    struct Case {
        bool silent, portClosed, terminating;
        int stickPulledAtCall;
        Strings boxes;
    };
    const Case cases[] = {
        {true, false, false, 0, {"No answer from the DALI controller"}},
        {false, true, false, 0, {"No answer from the DALI controller"}},
        {false, false, true, 0, {}}, // the program is ending: nothing to tell
        // The failed write has said what went wrong; the controller is not blamed as well.
        {false, false, false, 2, {kStickPulledText}},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        h.bus.AddGear(5);
        h.silent = c.silent;
        h.portClosed = c.portClosed;
        h.terminating = c.terminating;
        h.stickPulledAtCall = c.stickPulledAtCall;
        h.RunText(text);
        EXPECT_EQ(h.boxes, c.boxes);
        EXPECT_EQ(h.log, (Strings{"0.0"}));
        EXPECT_EQ(h.devices, (Strings{"1"}));
        EXPECT_FALSE(h.model.SectionExists("Device5"));
    }
}

// A run that logged warnings (400 to 499) or errors (500 on) ends with one box that counts each
// problem (a line logged again with the same text is the same one) and names the first error, or
// the first warning when there is none.
TEST(ScriptHost, ARunEndsWithTheCountOfItsWarningsAndErrorsAndTheFirstCause)
{
    struct Case {
        const char* text;
        Strings boxes;
    };
    const Case cases[] = {
        {"AddLogg(100, 'a') AddLogg(200, 'b') AddLogg(399, 'c')", {}},
        {"AddLogg(400, 'retry') AddLogg(100, 'read') AddLogg(499, 'again')",
         {"Search finished with 2 warning(s). First: retry"}},
        {"AddLogg(500, 'too many') AddLogg(500, 'search error')",
         {"Search finished with 2 error(s). First: too many"}},
        {"AddLogg(400, 'silent') AddLogg(500, 'cause') AddLogg(400, 'later') AddLogg(700, 'consequence')",
         {"Search finished with 2 error(s) and 2 warning(s). First: cause"}},
        {"for pass = 1, 8 do AddLogg(500, 'too many') AddLogg(400, 'retry') end AddLogg(400, 'retry 2')",
         {"Search finished with 1 error(s) and 2 warning(s). First: too many"}},
        // An error ends the run with its own box alone.
        {"AddLogg(500, 'too many') error('broken', 0)", {"broken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptHarness h;
        h.RunText(c.text);
        EXPECT_EQ(h.boxes, c.boxes);
    }
    // Nothing to tell while the program is ending.
    ScriptHarness h;
    h.terminating = true;
    h.RunText("AddLogg(500, 'too many')");
    EXPECT_TRUE(h.boxes.empty());
}

} // namespace
