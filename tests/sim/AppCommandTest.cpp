// pebblix-sim app as a program: bad commands and arguments stop it, naming
// the line of a bad command.
#include <gtest/gtest.h>

#include "sim/SimToolSupport.h"

using namespace sim_test;

namespace {

// The argument list is taken by value, so putting "app" in front leaves the caller's list alone. A
// caller that passes its own list replaces the whole default, including the fixed seed.
ToolRun app(const std::string& script, std::vector<std::string> args = {"--offline", "--seed", "2"}) {
    args.insert(args.begin(), "app");
    return runTool(args, script);
}

TEST(AppCommand, ABadCommandStopsTheScriptNamingItsLine) {
    requireBuilt();
    struct Case {
        std::string script;
        std::size_t printed;  // objects printed before the bad line
        std::string message;
    };
    const Case cases[] = {
        {"state\nfly\n", 1, "line 2: unknown command \"fly\""},
        {"tap 1 1\n", 0, "line 1: tap: no level is being played (the scene is MenuScene)"},
        {"state\n\npress rewindBtnTouchUpInside\n", 1,
         "line 3: press: no button 0 of \"rewindBtnTouchUpInside\" on the screen (it has settingBtnTouchUpInside, "
         "startBtnTouchUpInside)"},
        {"press startBtnTouchUpInside 1\n", 0, "line 1: press: no button 1 of \"startBtnTouchUpInside\""},
        {"press startBtnTouchUpInside x\n", 0, "line 1: press: K is a button's number from 0"},
        {"touch 10\n", 0, "line 1: expected \"touch X Y\""},
        {"video 0\n", 0, "line 1: video: no rewarded video is being shown"},
        {"login maybe\n", 0, "line 1: expected \"login ok CODE|fail|cancel\""},
        {"clock -5\n", 0, "line 1: clock wants a whole number of seconds"},
        {"input 0 hello\n", 0, "line 1: input: the top dialog has no edit box 0"},
        {"input 0\n", 0, "line 1: expected \"input K TEXT\""},
        {"background now\n", 0, "line 1: expected \"background\""},
    };
    for (const Case& c : cases) {
        const ToolRun run = app(c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(run.lines().size(), c.printed) << c.script;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << " gave: " << run.err;
    }
}

TEST(AppCommand, BadArgumentsStopBeforeAnyState) {
    requireBuilt();
    // Only the first list has to spell out its type, because the loop deduces the element type
    // from it. No list may be empty, since args.back() labels the failures.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--offline", "--server", "https://127.0.0.1:9"}, {"--server", "ftp://x"}, {"--fast"}}) {
        // The script would print one object if it were reached, so empty output shows that the
        // arguments were refused before the script ran.
        const ToolRun run = app("state\n", args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(run.out.empty()) << args.back();
    }
}

}  // namespace
