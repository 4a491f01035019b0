// pebblix-sim autoplay over a few shipped levels: the runs come back in level
// and seed order whatever the number of worker processes, each run's moves
// replay to the same end, the report names what it measured, and the
// look-ahead bot passes more than the hint bot.
#include <gtest/gtest.h>

#include "board/support/LevelFixture.h"
#include "sim/SimToolSupport.h"

using namespace sim_test;

namespace {

// Keeps the tool's own result beside the parsed report, so a test can print the error output when
// the report is not what it expects.
struct AutoplayRun {
    ToolRun tool;
    rapidjson::Document report;
};

// Plays levels 1 to 3 with two seeds each, six runs unless extra says otherwise. The extra options
// come last, and a repeated one overrides the earlier: "--seeds 1" in extra leaves three runs.
// Nothing is checked here, so the caller must look at the status and at HasParseError before it
// reads the report.
AutoplayRun autoplay(const std::vector<std::string>& extra, const std::string& json) {
    std::vector<std::string> args = {"autoplay", "--from", "1", "--to", "3", "--seeds", "2", "--json", json};
    args.insert(args.end(), extra.begin(), extra.end());
    AutoplayRun run;
    run.tool = runTool(args);
    // Parse copies the strings it keeps, so the text read from the file may go away after this
    // statement.
    run.report.Parse(readFile(json).c_str());
    return run;
}

int passes(const rapidjson::Document& report) {
    int passed = 0;
    // The outcome is wrapped in a std::string because comparing two C strings with == would
    // compare addresses. Each match adds 1.
    for (const auto& run : report["runs"].GetArray()) passed += std::string(run["outcome"].GetString()) == "passed";
    return passed;
}

// Turns the moves of a run into a replay script, one command to a line with a line end after the
// last, ready to be given to the tool as input.
std::string scriptOf(const rapidjson::Value& run) {
    std::string script;
    for (const auto& move : run["script"].GetArray()) script += std::string(move.GetString()) + "\n";
    return script;
}

TEST(Autoplay, RunsAreTheSameInOneProcessOrSeveral) {
    requireBuilt();
    TemporaryFolder folder("pebblix-autoplaytest");
    const AutoplayRun one = autoplay({"--jobs", "1"}, folder.path() + "one.json");
    const AutoplayRun three = autoplay({"--jobs", "3"}, folder.path() + "three.json");
    ASSERT_EQ(one.tool.status, 0) << one.tool.err;
    ASSERT_EQ(three.tool.status, 0) << three.tool.err;
    ASSERT_FALSE(one.report.HasParseError());
    ASSERT_FALSE(three.report.HasParseError());

    const auto& a = one.report["runs"];
    const auto& b = three.report["runs"];
    // Three levels times two seeds.
    ASSERT_EQ(a.Size(), 6u);
    ASSERT_EQ(b.Size(), 6u);
    for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
        // Runs are ordered by level and then by seed: index 3 gives 3 / 2 + 1 = level 2 and 3 % 2
        // + 1 = seed 2. Three workers may finish in another order, so this also checks that the
        // report is put back in order.
        EXPECT_EQ(a[i]["level"].GetInt(), static_cast<int>(i / 2 + 1));
        EXPECT_EQ(a[i]["seed"].GetInt(), static_cast<int>(i % 2 + 1));
        // Everything but the measured processor time is decided by level and seed.
        for (const char* key : {"level", "seed", "outcome", "movesGiven", "moves", "gameSeconds", "script", "fault"}) {
            // Compares the JSON values by content, arrays included, although they belong to two
            // documents.
            EXPECT_TRUE(a[i][key] == b[i][key]) << "run " << i << ": " << key;
        }
        // The script has one command for each move. The check below asks for at least one, since
        // two empty runs would also compare equal.
        EXPECT_EQ(static_cast<int>(a[i]["script"].Size()), a[i]["moves"].GetInt());
        EXPECT_GT(a[i]["moves"].GetInt(), 0);
    }
    EXPECT_NE(one.tool.out.find("| 1 | 1-3 | 6 |"), std::string::npos) << one.tool.out;
}

// Seeds from --first-seed on: the run of seed 2 is the one a run over seeds 1 and 2 gives.
TEST(Autoplay, SeedsCanStartAnywhere) {
    requireBuilt();
    TemporaryFolder folder("pebblix-autoplaytest");
    const AutoplayRun both = autoplay({}, folder.path() + "both.json");
    // These options follow the "--seeds 2" that autoplay sets and override it, which leaves one
    // run for each of the three levels.
    const AutoplayRun second = autoplay({"--first-seed", "2", "--seeds", "1"}, folder.path() + "second.json");
    ASSERT_EQ(second.tool.status, 0) << second.tool.err;
    ASSERT_FALSE(second.report.HasParseError());
    const auto& runs = second.report["runs"];
    ASSERT_EQ(runs.Size(), 3u);
    for (rapidjson::SizeType i = 0; i < runs.Size(); ++i) {
        EXPECT_EQ(runs[i]["seed"].GetInt(), 2);
        // In the report over both seeds each level takes two places with seed 2 in the second, so
        // level 2 (i = 1) is found at index 3.
        EXPECT_TRUE(runs[i]["script"] == both.report["runs"][2 * i + 1]["script"]) << "level " << i + 1;
    }
    EXPECT_NE(second.tool.out.find("seeds 2 to 2"), std::string::npos) << second.tool.out;

    const ToolRun bad = runTool({"autoplay", "--first-seed", "0"});
    EXPECT_EQ(bad.status, 2);
}

TEST(Autoplay, ARunsMovesReplayToTheSameEnd) {
    requireBuilt();
    TemporaryFolder folder("pebblix-autoplaytest");
    const std::string json = folder.path() + "one.json";
    const ToolRun run = runTool({"autoplay", "--from", "2", "--to", "2", "--seeds", "1", "--json", json});
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document report;
    report.Parse(readFile(json).c_str());
    ASSERT_FALSE(report.HasParseError());
    const auto& played = report["runs"][0];
    // Only a run that passed is sure to end the level, which the checks on the replay rely on.
    ASSERT_EQ(std::string(played["outcome"].GetString()), "passed");

    // The same level and seed bring back the same board and the same new pieces, so the recorded
    // moves still fit.
    const ToolRun replayed = runTool({"replay", "2", "--seed", "1"}, scriptOf(played));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::vector<std::string> lines = replayed.lines();
    ASSERT_EQ(lines.size(), played["script"].Size());
    const State last(lines.back());
    EXPECT_TRUE(last.doc["levelEnded"].GetBool());
    // No state before the last may show the end, so it is the final move that ends the level.
    // Writing i + 1 < size also keeps the unsigned count from wrapping round on an empty list.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(State(lines[i]).doc["levelEnded"].GetBool());
}

// Levels where the hint bot's longest line is often not the move the targets
// need; the seeds are fixed, so the counts are exact.
TEST(Autoplay, TheLookaheadBotPassesMoreThanTheHintBot) {
    requireBuilt();
    TemporaryFolder folder("pebblix-autoplaytest");
    // Uses EXPECT rather than ASSERT because a fatal check can only return from a function without
    // a result, and this one returns the report. Each bot writes a file under its own name.
    const auto play = [&folder](const std::string& bot) {
        const std::string json = folder.path() + bot + ".json";
        const ToolRun run = runTool({"autoplay", "--from", "119", "--to", "120", "--seeds", "2", "--jobs", "2", "--bot",
                                     bot, "--json", json});
        EXPECT_EQ(run.status, 0) << run.err;
        rapidjson::Document report;
        report.Parse(readFile(json).c_str());
        EXPECT_FALSE(report.HasParseError());
        return report;
    };
    const rapidjson::Document hint = play("hint");
    const rapidjson::Document lookahead = play("lookahead");
    // The lambda cannot stop the test, so a failed run may leave a report that is no object;
    // reading "runs" from it would trip an assertion in RapidJSON.
    ASSERT_TRUE(hint.IsObject() && lookahead.IsObject());
    EXPECT_STREQ(lookahead["bot"].GetString(), "lookahead");
    // Each bot plays four runs, two levels with two seeds. A strictly greater count also means the
    // look-ahead bot passed at least once, so the loop below has a run to replay.
    EXPECT_GT(passes(lookahead), passes(hint));

    // The trials in forked copies leave the game itself alone: the moves the
    // bot chose replay to the same end, and moves left are counted from there.
    for (const auto& run : lookahead["runs"].GetArray()) {
        // Skips to the first passed run; the break at the end of the loop stops after that one
        // replay.
        if (std::string(run["outcome"].GetString()) != "passed") continue;
        const ToolRun replayed = runTool({"replay", std::to_string(run["level"].GetInt()), "--seed",
                                          std::to_string(run["seed"].GetInt())},
                                         scriptOf(run));
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        const State last(replayed.lines().back());
        EXPECT_TRUE(last.doc["levelEnded"].GetBool());
        for (const auto& target : last.doc["targets"].GetArray()) {
            EXPECT_GE(target["realized"].GetInt(), target["required"].GetInt());
        }
        // With 20 moves given and 15 made, for example, the report must say 5 are left.
        EXPECT_EQ(run["movesLeft"].GetInt(), run["movesGiven"].GetInt() - run["moves"].GetInt());
        break;
    }
}

TEST(Autoplay, BadArgumentsAreRefused) {
    requireBuilt();
    // Each list breaks one rule: a level or seed count below 1, a range that ends before it
    // starts, a level past the last one, a value that is no number, an unknown option or an
    // unknown bot.
    const std::vector<std::vector<std::string>> cases = {
        {"autoplay", "--from", "0"}, {"autoplay", "--from", "5", "--to", "4"}, {"autoplay", "--to", "617"},
        {"autoplay", "--seeds", "0"}, {"autoplay", "--jobs", "x"},          {"autoplay", "--fast"},
        {"autoplay", "--bot", "clever"},
    };
    for (const auto& args : cases) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_FALSE(run.err.empty()) << args.back();
        EXPECT_TRUE(run.out.empty()) << args.back();
    }
}

TEST(Autoplay, ALevelWhosePiecesNeverSettleIsAnErrorBeforeAnyRun) {
    requireBuilt();
    TemporaryFolder content("pebblix-autoplaytest");
    board_test::LevelMap map;
    // Two colours on a board that takes in new pieces are refused, whatever the grid itself holds.
    map.properties = {{"Target", "FishRed:10"}, {"Element", "FishRed,FishGreen"}, {"Step", "20"}};
    map.grid = {"FishRed FishGreen FishRed", "FishGreen FishRed FishGreen"};
    std::filesystem::create_directories(content.path() + "data");
    writeFile(content.path() + "data/level_1.tmx.bin", board_test::encryptLevel(map.toTmx()));
    const std::string err = content.path() + "err.txt";
    // Run through the shell, not runTool, because the tool has to see this test's own content
    // folder in its environment. The error output goes to a file, since std::system gives back
    // only a status.
    const std::string command = "env -u PEBBLIX_WRITABLE_DIR PEBBLIX_CONTENT_DIR=" + quoted(content.path()) + " " +
                                quoted(kSim) + " autoplay --from 1 --to 1 > /dev/null 2> " + quoted(err);
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and the exit code may be read from it only after a normal
    // exit. Anything else becomes -1, which cannot pass for the expected 2.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_NE(readFile(err).find("level 1: \"Element\" names 2 fish colours"), std::string::npos) << readFile(err);
}

}  // namespace
