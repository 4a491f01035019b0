// pebblix-sim replay on small level files: the touch commands make moves, the
// printed state follows the game, the same input gives the same bytes, and bad
// input stops the tool with a message that names the line.
#include <gtest/gtest.h>

#include "board/support/LevelFixture.h"
#include "sim/SimToolSupport.h"

using namespace sim_test;

namespace {

// No line on the board; moving the green of (1, 2) down lines up three reds in
// row 1, and swapping the two top-left pieces lines up nothing.
board_test::LevelMap knownBoard() {
    board_test::LevelMap map;
    // The moves these tests make come nowhere near 99 reds, so the level does not end by being
    // won. A test that wants a win lowers "Target", and one that wants to run out of moves sets
    // "Step" to 1.
    map.properties = {{"Target", "FishRed:99"}, {"Element", "FishRed,FishGreen,FishBlue,FishYellow"}, {"Step", "20"}};
    // The grid is written from the top down while rows are numbered from the bottom up: the last
    // line is row 0 and the first is row 3. The green of (1, 2) is therefore in the third line,
    // with the red of (0, 2) below it.
    map.grid = {
        "FishGreen FishBlue   FishYellow FishGreen  FishBlue",
        "FishBlue  FishYellow FishGreen  FishBlue   FishYellow",
        "FishRed   FishRed    FishGreen  FishYellow FishGreen",
        "FishYellow FishGreen FishRed    FishBlue   FishRed",
    };
    return map;
}

// Gives each test a temporary folder with the known board written into it. GoogleTest builds a new
// fixture for each test, so a test may overwrite the level file without touching another one.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        requireBuilt();
        level = folder.path() + "known.tmx";
        writeFile(level, knownBoard().toTmx());
    }

    // Plays the level file with the script as input. The file is read by the tool at this point,
    // so a test that wants another board rewrites it first. A list given as extra replaces the
    // default one, seed included; without a seed of its own such a call no longer asks for game 5.
    ToolRun replay(const std::string& script, std::vector<std::string> extra = {"--seed", "5"}) const {
        std::vector<std::string> args = {"replay", level};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args, script);
    }

    TemporaryFolder folder{"pebblix-replaytest"};
    // The path of the level file, not its content.
    std::string level;
};

TEST_F(ReplayTest, EveryWayOfMakingTheMoveSpendsOneMoveAndClearsTheReds) {
    // The same exchange in four forms: (1, 2) with (0, 2) named in either order, and a drag from
    // either cell. Down leads from row 1 to row 0, because row 0 is at the bottom.
    for (const std::string move : {"swap 1 2 0 2", "swap 0 2 1 2", "drag 1 2 down", "drag 0 2 up"}) {
        // The leading "state" prints the board before the move, so lines[0] and lines[1] are
        // before and after.
        const ToolRun run = replay("state\n" + move + "\n");
        ASSERT_EQ(run.status, 0) << move << ": " << run.err;
        const std::vector<std::string> lines = run.lines();
        ASSERT_EQ(lines.size(), 2u) << move;
        const State before(lines[0]);
        const State after(lines[1]);
        ASSERT_TRUE(before.valid() && after.valid()) << move;
        EXPECT_EQ(before.steps(), 20) << move;
        // Type 1 is the red fish, the target of this level.
        EXPECT_EQ(before.realized(1), 0) << move;
        EXPECT_EQ(after.steps(), 19) << move;
        // At least three and not exactly three, since pieces that come in afterwards may clear
        // more reds.
        EXPECT_GE(after.realized(1), 3) << move;
        EXPECT_TRUE(after.played("swap")) << move;
        // The state is printed once the board has come to rest, so the next command of a script
        // finds it ready.
        EXPECT_FALSE(after.doc["busy"].GetBool()) << move;
        EXPECT_EQ(after.doc["command"].GetString(), move);
    }
}

TEST_F(ReplayTest, ASwapWithoutALineIsTakenBackAndCostsNothing) {
    // The cells (3, 0) and (3, 1) are the two top-left pieces, green and blue. The first tap
    // selects and the second asks for the swap, so the outcome is in lines[2].
    const ToolRun run = replay("state\ntap 3 0\ntap 3 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 3u);
    const State before(lines[0]);
    const State after(lines[2]);
    EXPECT_EQ(after.steps(), 20);
    // The sound shows that the swap was really tried; unchanged cells alone would also fit two
    // taps that did nothing.
    EXPECT_TRUE(after.played("swap"));
    EXPECT_TRUE(after.doc["cells"] == before.doc["cells"]);
}

TEST_F(ReplayTest, TheShufflePropReshufflesWithoutSpendingAMove) {
    const ToolRun run = replay("state\nprop 5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 2u);
    const State before(lines[0]);
    const State after(lines[1]);
    EXPECT_TRUE(after.played("p_shuffle"));
    EXPECT_EQ(after.steps(), 20);
    // The fixed seed makes the shuffle the same on each run, so this cannot fail by a chance
    // return to the old order.
    EXPECT_FALSE(after.doc["cells"] == before.doc["cells"]);
}

TEST_F(ReplayTest, TheLastMoveOpensTheReviveOfferOrTheRestartPanel) {
    board_test::LevelMap oneMove = knownBoard();
    // With a single move on the board, the swap that opens each script is also the last one.
    oneMove.properties["Step"] = "1";
    writeFile(level, oneMove.toTmx());
    struct Case {
        std::vector<std::string> flags;
        std::string script;
        std::vector<std::string> dialogs;  // of the last state
        int steps;
        bool ignored;  // the last command was a press that could not be tapped
    };
    // An offer to revive appears when a video can be shown, and the start panel at once when it
    // cannot. A press on the decline button too early is marked ignored and leaves the offer open:
    // 200 frames are not enough, 240 are. Accepting and watching the video closes the dialog and
    // gives 5 moves.
    const Case cases[] = {
        {{}, "swap 1 2 0 2\n", {"ReviveLayer"}, 0, false},
        {{"--no-video"}, "swap 1 2 0 2\n", {"StartLayer"}, 0, false},
        // The decline button shows after 3 s and fades in over 1 s.
        {{}, "swap 1 2 0 2\npress cancelBtnTouchUpInside\n", {"ReviveLayer"}, 0, true},
        {{}, "swap 1 2 0 2\nframes 200\npress cancelBtnTouchUpInside\n", {"ReviveLayer"}, 0, true},
        {{}, "swap 1 2 0 2\nframes 240\npress cancelBtnTouchUpInside\n", {"StartLayer"}, 0, false},
        {{}, "swap 1 2 0 2\npress confirmBtnTouchUpInside\nvideo\n", {}, 5, false},
    };
    for (const Case& c : cases) {
        // The seed stays the same in each case, so only the flags and the script make the
        // difference.
        std::vector<std::string> flags = {"--seed", "5"};
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        const ToolRun run = replay(c.script, flags);
        ASSERT_EQ(run.status, 0) << c.script << run.err;
        const State last(run.lines().back());
        std::vector<std::string> dialogs;
        for (const auto& name : last.doc["dialogs"].GetArray()) dialogs.emplace_back(name.GetString());
        // Compares the whole list, so a further dialog left open fails the case as well as a wrong
        // one.
        EXPECT_EQ(dialogs, c.dialogs) << c.script;
        EXPECT_EQ(last.steps(), c.steps) << c.script;
        // Most states carry no "ignored" member, and RapidJSON asserts on reading one that is not
        // there, so HasMember has to come first. No member counts as not ignored.
        EXPECT_EQ(last.doc.HasMember("ignored") && last.doc["ignored"].GetBool(), c.ignored) << c.script;
    }

    // A handler the dialog does not have is an error that stops the script with status 2, unlike a
    // button that exists but cannot be tapped yet, which is only marked ignored.
    const ToolRun unknown = replay("swap 1 2 0 2\npress rewindBtnTouchUpInside\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("line 2: press: the top dialog has no handler \"rewindBtnTouchUpInside\""),
              std::string::npos)
        << unknown.err;
}

TEST_F(ReplayTest, APressUnderAToastIsIgnoredAndLeavesTheGameAsItWas) {
    board_test::LevelMap withProp = knownBoard();
    // One move, so that the swap ends the game and, with no video, opens the start panel the test
    // works on.
    withProp.properties["Step"] = "1";
    withProp.properties["Props"] = "Hammer";
    writeFile(level, withProp.toTmx());
    // Without a video the start panel's video button says so in a toast for
    // 1.5 s; the props box under it cannot be tapped until it has gone.
    const ToolRun run = replay(
        "swap 1 2 0 2\npress selectPropsBtnTouchUpInside\npress propsStartBtnTouchUpInside\n"
        "press selectPropsBtnTouchUpInside\nframes 120\npress selectPropsBtnTouchUpInside\n",
        {"--seed", "5", "--no-video"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.lines();
    // lines[0] is the swap, lines[1] selects the prop, lines[2] presses the video button and
    // raises the toast, lines[3] presses under it, lines[4] waits and lines[5] presses again.
    ASSERT_EQ(lines.size(), 6u);
    const auto ignored = [](const State& state) { return state.doc.HasMember("ignored") && state.doc["ignored"].GetBool(); };
    const State underToast(lines[3]);
    EXPECT_TRUE(ignored(underToast));
    // The click sound belongs to a press that was taken, so its absence confirms that the button's
    // handler did not run.
    EXPECT_FALSE(underToast.played("click"));
    const State afterToast(lines[5]);
    EXPECT_FALSE(ignored(afterToast));
    EXPECT_TRUE(afterToast.played("click"));
    // The same box took a press before the toast came up, so it is the toast that blocks lines[3]
    // and not the box itself.
    for (const std::string& line : {lines[1], lines[2]}) EXPECT_FALSE(ignored(State(line))) << line;
}

TEST_F(ReplayTest, AFileIsTheFirstLevelAndTheShippedLevelsFollowIt) {
    board_test::LevelMap easy = knownBoard();
    // The three reds that the swap lines up are now the whole target, so this one move passes the
    // level.
    easy.properties["Target"] = "FishRed:3";
    writeFile(level, easy.toTmx());
    const ToolRun run = replay("swap 1 2 0 2\npress normalStartBtnTouchUpInside\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.lines();
    // The panel's press prints the state of the level it starts, so no further command is needed
    // to see the new board.
    ASSERT_EQ(lines.size(), 2u);
    const State passed(lines[0]);
    EXPECT_TRUE(passed.doc["levelEnded"].GetBool());
    ASSERT_EQ(passed.doc["dialogs"].Size(), 1u);
    EXPECT_STREQ(passed.doc["dialogs"][0].GetString(), "StartLayer");
    // The panel's start button plays level 2 of the shipped content: 7 x 7
    // cells, 15 moves, sixteen green fish to collect.
    const State next(lines[1]);
    EXPECT_EQ(next.width(), 7);
    EXPECT_EQ(next.doc["height"].GetInt(), 7);
    EXPECT_EQ(next.steps(), 15);
    EXPECT_FALSE(next.doc["levelEnded"].GetBool());
    EXPECT_TRUE(next.doc["dialogs"].GetArray().Empty());
    EXPECT_GE(next.realized(2), 0);
}

TEST_F(ReplayTest, TheStateListsEveryCellInIndexOrderWithTheHint) {
    const ToolRun run = replay("state\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const State state(run.lines().at(0));
    ASSERT_TRUE(state.valid());
    EXPECT_EQ(state.width(), 5);
    EXPECT_EQ(state.doc["height"].GetInt(), 4);
    EXPECT_FALSE(state.doc["levelEnded"].GetBool());
    EXPECT_TRUE(state.doc["dialogs"].GetArray().Empty());
    const auto& cells = state.doc["cells"].GetArray();
    // Four rows of five.
    ASSERT_EQ(cells.Size(), 20u);
    for (int index = 0; index < 20; ++index) {
        // The index is row * 5 + column, counted from the bottom left: index 7 is row 1, column 2,
        // the green that the known move starts from.
        EXPECT_EQ(cells[static_cast<rapidjson::SizeType>(index)]["row"].GetInt(), index / 5);
        EXPECT_EQ(cells[static_cast<rapidjson::SizeType>(index)]["col"].GetInt(), index % 5);
    }
    // Row 0 from the left: yellow, green, red, blue, red (the grid's last line).
    const int bottom[] = {4, 2, 1, 3, 1};
    // Fixes both the direction of the rows and the numbers of the pieces: red is 1, green 2, blue
    // 3 and yellow 4.
    for (int col = 0; col < 5; ++col) EXPECT_EQ(state.pieceType(0, col), bottom[col]);
    const auto& hint = state.doc["hint"].GetArray();
    // The hint is a list of cell indexes. A line takes at least three pieces, and on this board an
    // index has to stay below 20.
    ASSERT_GE(hint.Size(), 3u);
    for (const auto& cell : hint) EXPECT_LT(cell.GetInt(), 20);
}

TEST_F(ReplayTest, TheSameInputGivesTheSameBytesAndTheSeedChoosesTheGame) {
    board_test::LevelMap random = knownBoard();
    // Here "*" leaves the choice of the pieces to the game, so the seed decides the board of five
    // rows and six columns. With the fixed pieces of the known board, another seed would leave the
    // first state's cells as they are.
    random.grid = {"* * * * * *", "* * * * * *", "* * * * * *", "* * * * * *", "* * * * * *"};
    const std::string plain = folder.path() + "random.tmx";
    const std::string encrypted = folder.path() + "random.tmx.bin";
    writeFile(plain, random.toTmx());
    writeFile(encrypted, board_test::encryptLevel(random.toTmx()));
    // The 400 frames without a touch bring what the game does while it waits into the comparison
    // too.
    const std::string script = "state\nframes 400\nstate\n";

    const ToolRun first = runTool({"replay", plain, "--seed", "11"}, script);
    const ToolRun second = runTool({"replay", plain, "--seed", "11"}, script);
    // The encrypted file has to give the very same bytes, so neither the form of the file nor its
    // name may show in the output.
    const ToolRun fromBin = runTool({"replay", encrypted, "--seed", "11"}, script);
    const ToolRun otherSeed = runTool({"replay", plain, "--seed", "12"}, script);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.lines().size(), 3u);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(fromBin.out, first.out);
    EXPECT_NE(otherSeed.out, first.out);
}

TEST_F(ReplayTest, CommentsAndBlankLinesPrintNothing) {
    const ToolRun run = replay("# a comment\n\n   \nstate\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines().size(), 1u);
}

TEST_F(ReplayTest, ABadCommandStopsTheScriptNamingItsLine) {
    struct Case {
        std::string script;
        std::size_t printed;  // objects printed before the bad line
        std::string message;
    };
    const Case cases[] = {
        {"state\nfly 1 2\n", 1, "line 2: unknown command \"fly\""},
        {"tap 4 0\n", 0, "line 1: cell (4, 0) is off the board (4 rows, 5 columns)"},
        {"state\n\ntap 0 -1\n", 1, "line 3: cell (0, -1) is off the board"},
        {"swap 0 0 0 5\n", 0, "line 1: cell (0, 5) is off the board"},
        {"tap 1 x\n", 0, "line 1: a cell is two whole numbers"},
        {"tap 1\n", 0, "line 1: expected \"tap R C\""},
        {"drag 1 1 sideways\n", 0, "line 1: drag goes up, down, left or right"},
        {"frames -3\n", 0, "line 1: frames wants a whole number"},
        {"state extra\n", 0, "line 1: expected \"state\""},
        {"video\n", 0, "line 1: video: no rewarded video is being shown"},
        {"prop 8\n", 0, "line 1: prop wants a prop's number (1 to 7, 51 to 62), not \"8\""},
        {"prop 0\n", 0, "line 1: prop wants a prop's number"},
        {"press confirmBtnTouchUpInside\n", 0, "line 1: press: no dialog is open"},
    };
    for (const Case& c : cases) {
        const ToolRun run = replay(c.script);
        // Status 2 stands for bad input; the objects printed before the bad line are kept, and the
        // count shows that nothing after it ran.
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(run.lines().size(), c.printed) << c.script;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << " gave: " << run.err;
    }
}

TEST_F(ReplayTest, ABadLevelOrArgumentStopsBeforeAnyState) {
    const std::string broken = folder.path() + "broken.tmx";
    writeFile(broken, "<?xml version=\"1.0\"?>\n<map width=\"5\" height=\"4\">\n\n <properties name=>\n</map>\n");
    const std::string notMap = folder.path() + "other.tmx";
    writeFile(notMap, "<?xml version=\"1.0\"?>\n\n<tileset name=\"x\"/>\n");
    const std::string noise = folder.path() + "noise.tmx.bin";
    // Neither empty nor an encrypted map, so this reaches the decrypting step and fails there. The
    // empty file below has a message of its own.
    writeFile(noise, std::string(64, 'x'));
    const std::string empty = folder.path() + "empty.tmx.bin";
    writeFile(empty, "");
    board_test::LevelMap twoColours = knownBoard();
    // Only the list of colours changes. The top row still takes in new pieces, so two colours are
    // too few for the board to settle.
    twoColours.properties["Element"] = "FishRed,FishGreen";
    const std::string settleless = folder.path() + "two.tmx";
    writeFile(settleless, twoColours.toTmx());
    std::string unknownTile = knownBoard().toTmx();
    // Replacing zero characters inserts the text in front of the first tileset, so the map stays
    // well formed and fails only because the file it names does not exist.
    unknownTile.replace(unknownTile.find("<tileset "), 0, "<tileset firstgid=\"900\" source=\"gone.tsx\"/>");
    const std::string noTileset = folder.path() + "notileset.tmx";
    writeFile(noTileset, unknownTile);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Covers the level file, the level number, the options and the command itself. In the last
    // case the 202 characters of the option are cut to 80, the two dashes and 78 of the x, and
    // then "..." follows, so a long argument cannot flood the message.
    const Case cases[] = {
        {{"replay", noise}, "noise.tmx.bin: does not decrypt to a level map"},
        {{"replay", broken}, "broken.tmx: line 4: the map is not well-formed XML"},
        {{"replay", notMap}, "other.tmx: line 3: the document is a <tileset>, not a <map>"},
        {{"replay", folder.path() + "missing.tmx"}, "cannot read the file"},
        {{"replay", "617"}, "level 617 is not a level of the game"},
        {{"replay"}, "replay wants a LEVEL"},
        {{"replay", level, "--seed", "x"}, "--seed wants a whole number"},
        {{"replay", level, "--fast"}, "unknown option \"--fast\""},
        {{"replay", level, "--script", folder.path() + "none.txt"}, "cannot read the script"},
        {{"rewind", "1"}, "unknown command \"rewind\""},
        {{"replay", empty}, "empty.tmx.bin: the file is empty"},
        {{"replay", settleless}, "two.tmx: \"Element\" names 2 fish colours"},
        {{"replay", noTileset}, "notileset.tmx: <tileset> (line 8): tileset file 'gone.tsx' not found"},
        {{"replay", level, "--" + std::string(200, 'x')}, "unknown option \"--" + std::string(78, 'x') + "...\"\n"},
    };
    for (const Case& c : cases) {
        // A valid command waits in the script in each case, so empty output shows that the tool
        // stopped before it read a state from the game.
        const ToolRun run = runTool(c.args, "state\n");
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(run.out.empty()) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << " gave: " << run.err;
    }
}

TEST_F(ReplayTest, AFixedPuzzleWithTwoColoursIsPlayedAndCompiled) {
    // The top row is holes: no new piece ever enters, so two colours settle.
    // Swapping (0, 2) with (1, 2) lines up both rows.
    board_test::LevelMap puzzle;
    puzzle.properties = {{"Target", "FishRed:5"}, {"Element", "FishRed,FishGreen"}, {"Step", "3"}};
    // The grid's last line is row 0: red, red, green, red, red. Its green changes places with the
    // red above it, which makes row 0 five reds and row 1 five greens.
    puzzle.grid = {". . . . .", "FishGreen FishGreen FishRed FishGreen FishGreen",
                   "FishRed FishRed FishGreen FishRed FishRed"};
    const std::string file = folder.path() + "puzzle.tmx";
    writeFile(file, puzzle.toTmx());
    const ToolRun run = runTool({"replay", file, "--seed", "5"}, "swap 0 2 1 2\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines().size(), 1u);
    const State after(run.lines()[0]);
    ASSERT_TRUE(after.valid());
    // Exactly five, not at least five: no piece can come in from above, so nothing more can be
    // cleared after the two rows.
    EXPECT_EQ(after.realized(1), 5);
    EXPECT_TRUE(after.doc["levelEnded"].GetBool()) << "the reds were the target";

    // Compiling applies the same rule about colours as playing, so the puzzle has to be accepted
    // here as well.
    const ToolRun compiled = runTool({"level", "compile", file, folder.path() + "puzzle.tmx.bin"});
    EXPECT_EQ(compiled.status, 0) << compiled.err;
    // The same colours on a board whose top row takes new pieces stay refused.
    puzzle.grid.front() = "FishRed . . . .";
    writeFile(file, puzzle.toTmx());
    const ToolRun refused = runTool({"level", "compile", file, folder.path() + "refused.tmx.bin"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"Element\" names 2 fish colours"), std::string::npos) << refused.err;
}

TEST_F(ReplayTest, AScriptFileIsReadLikeStandardInput) {
    const std::string script = folder.path() + "moves.txt";
    writeFile(script, "state\nswap 1 2 0 2\n");
    // The standard input is empty here, so the two states can only come from the script file. The
    // seed is repeated because this list replaces the default of replay.
    const ToolRun fromFile = replay("", {"--seed", "5", "--script", script});
    // "-" as the name of the script stands for the standard input.
    const ToolRun fromInput = replay("state\nswap 1 2 0 2\n", {"--seed", "5", "--script", "-"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.lines().size(), 2u);
    // With the same level, seed and commands the two outputs must match byte for byte.
    EXPECT_EQ(fromFile.out, fromInput.out);
}

}  // namespace
