// pebblix-sim app as a program: bad commands and arguments stop it, naming
// the line of a bad command; every button of a level can be pressed by its
// handler's name; --help on the tool and on each command prints the usage.
#include <gtest/gtest.h>

#include "sim/SimToolSupport.h"

using namespace sim_test;

namespace {

// Puts "app" in front of the options and hands the script to the tool as its input. A list passed
// as args replaces the default one whole, so a test with its own options must name --offline and
// --seed again if it wants them.
ToolRun app(const std::string& script, std::vector<std::string> args = {"--offline", "--seed", "2"}) {
    args.insert(args.begin(), "app");
    return runTool(args, script);
}

TEST(AppCommand, ABadCommandStopsTheScriptNamingItsLine) {
    requireBuilt();
    struct Case {
        std::string script;
        std::size_t printed;  // objects printed before the bad line
        // Looked for anywhere in the error output, so a case may leave out the rest of a long
        // message.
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
        // The commands before the bad one keep their output; the bad one adds no object of its
        // own.
        EXPECT_EQ(run.lines().size(), c.printed) << c.script;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << " gave: " << run.err;
    }
}

TEST(AppCommand, TheLevelsInviteButtonIsPressedByItsNameAndOpensTheLoginForANewPlayer) {
    requireBuilt();
    // Against the reference server the money features are on: the level opens
    // with the first envelope, declined once its close button has shown.
    const ToolRun run = app("frames 240\npress giveUpBtnTouchUpInside\npress inviteBtnTouchUpInside\n", {"--seed", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.lines();
    // One object per command: lines[0] follows the frames, lines[1] the declined envelope,
    // lines[2] the invite press. They are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(lines.size(), 3u);
    const State declined(lines[1]);
    ASSERT_TRUE(declined.valid());
    EXPECT_EQ(std::string(declined.doc["scene"].GetString()), "GameScene");
    // With no dialog left open, the next press goes to the level's own button.
    EXPECT_TRUE(declined.doc["dialogs"].Empty());
    const State pressed(lines[2]);
    ASSERT_TRUE(pressed.valid());
    // A press that could not be tapped is marked "ignored" in its state; without the mark the
    // button took it.
    EXPECT_FALSE(pressed.doc.HasMember("ignored"));
    ASSERT_EQ(pressed.doc["dialogs"].Size(), 1u);
    EXPECT_EQ(std::string(pressed.doc["dialogs"][0].GetString()), "LoginLayer");
    EXPECT_EQ(std::string(pressed.doc["player"]["userCode"].GetString()), "");
    EXPECT_TRUE(pressed.played("click"));
}

TEST(AppCommand, HelpPrintsTheUsageAndExitsZero) {
    requireBuilt();
    const struct {
        std::vector<std::string> args;
        std::string usage;
    } cases[] = {
        {{"--help"}, "usage: pebblix-sim level compile"},
        {{"app", "--help"}, "usage: pebblix-sim app [--seed N]"},
        {{"app", "--offline", "-h"}, "usage: pebblix-sim app [--seed N]"},
        {{"replay", "--help"}, "usage: pebblix-sim replay LEVEL"},
        {{"autoplay", "--help"}, "usage: pebblix-sim autoplay"},
        {{"level", "--help"}, "usage: pebblix-sim level compile"},
        {{"level", "show", "--help"}, "usage: pebblix-sim level compile"},
    };
    for (const auto& c : cases) {
        // The script holds a valid command on purpose: had the tool run it, the output would
        // contain a state object and the last check of the loop would find it.
        const ToolRun run = runTool(c.args, "state\n");
        EXPECT_EQ(run.status, 0) << c.args.back() << ": " << run.err;
        // rfind with position 0 can match only at the very start, so this asks that the output
        // begins with the usage.
        EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_EQ(run.out.find("{\"command\""), std::string::npos) << "nothing is run";
    }
}

TEST(AppCommand, BadArgumentsStopBeforeAnyState) {
    requireBuilt();
    // The first list spells out its type because the loop deduces the element type from it. Each
    // list replaces the defaults of app, so --offline meets --server only in the case that names
    // both.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--offline", "--server", "https://127.0.0.1:9"}, {"--server", "ftp://x"}, {"--fast"}}) {
        const ToolRun run = app("state\n", args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(run.out.empty()) << args.back();
    }
}

}  // namespace
