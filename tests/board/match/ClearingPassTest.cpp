// The clearing pass around the groups: sadness, electrified fish, sea grass,
// hedgehog merges, the combo sound and the per-pass state.
#include "board/match/MatchFixture.h"

namespace match_test {
namespace {

// Boards in the fixture's notation, top row first. In after, "_" is a cell left empty, since
// finish() stops before anything is refilled.
struct SadCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

void PrintTo(const SadCase& c, std::ostream* os) { *os << c.name; }

// Groups holding a sad or electrified fish, which go without adding to the colour's count or
// leaving a special.
class SadGroups : public ClearingTest, public ::testing::WithParamInterface<SadCase> {};

TEST_P(SadGroups, ClearWithoutCountingOrCreating) {
    const SadCase& c = GetParam();
    ASSERT_NE(start(c.before), nullptr);
    // The cell (0, 1) is passed as a swapped cell, the same call that gives four plain reds a new
    // special in ResetForClearKeepsTheMoveOnlyWhenAsked. The missing special is therefore due to
    // the sad or electrified fish, not to a missing anchor.
    ASSERT_TRUE(scene->clearCheck(at(0, 1), -1));
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), c.after);
    EXPECT_EQ(realized(FishRed), 0);
    // A created line special would be heard as create_hv; the board alone would not tell a special
    // that was made and then lost.
    EXPECT_EQ(played("create_hv"), 0);
    EXPECT_EQ(leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Board, SadGroups,
    ::testing::Values(SadCase{"SadThree", {"G B G B", "R5 R R G"}, {"G B G B", "_ _ _ G"}},
                      SadCase{"SadFourMakesNoLine", {"G B G B G", "R R5 R R G"}, {"G B G B G", "_ _ _ _ G"}},
                      // The electrified fish only loses its charge and stays.
                      SadCase{"ElectrifiedFourMakesNoLine", {"G B G B G", "R R R8 R G"}, {"G B G B G", "_ _ R _ G"}}),
    [](const ::testing::TestParamInfo<SadCase>& info) { return std::string(info.param.name); });

// The board is compared before any frame runs, so the spreading has to happen inside clearCheck
// itself and not in the later pass.
TEST_F(ClearingTest, SadFishSpreadsToThePlainFishOfItsGroupAtOnce) {
    ASSERT_NE(start({"G B G B G", "R1 G B G B", "R R5 R R6 G"}), nullptr);
    ASSERT_TRUE(scene->clearCheck(-1, -1));
    // Plain fish turn sad; the ringed fish keeps its ring.
    EXPECT_EQ(board()[2], "R5 R5 R5 R6 G");
    // The line fish at (1, 0) touches the group's first red, but two reds in a column make no
    // group, so it stays out and keeps its status.
    EXPECT_EQ(board()[1], "R1 G B G B");
    ASSERT_TRUE(finish());
    EXPECT_EQ(leftovers(), "");
}

TEST_F(ClearingTest, SadGroupHoldingASpecialStillFiresAndCounts) {
    // A sad group creates nothing, but the line fish in it still fires; the
    // line makes the fish of its row plain first, so every one of them counts.
    ASSERT_NE(start({"G B G B", "R5 R R1 G"}), nullptr);
    ASSERT_TRUE(scene->clearCheck(-1, -1));
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"G B G B", "_ _ _ _"}));
    // Three reds count, although the line also takes the green at (0, 3), which realized(FishRed)
    // leaves out.
    EXPECT_EQ(realized(FishRed), 3);
    EXPECT_EQ(played("clear_hv"), 1);
    EXPECT_EQ(leftovers(), "");
}

TEST_F(ClearingTest, SeaGrassShieldsTheFishUnderAMatch) {
    ASSERT_NE(start({"G B G B", "R R+SeaGrass R G"}), nullptr);
    ASSERT_TRUE(scene->clearCheck(-1, -1));
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"G B G B", "_ R _ G"}));
    // The grass is used up in place of the fish: the red stays at (0, 1) while its two neighbours
    // go, and the cell has no layer left.
    EXPECT_TRUE(scene->board.blocks[at(0, 1)].subElements.empty());
    EXPECT_EQ(leftovers(), "");
}

struct HedgehogCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

void PrintTo(const HedgehogCase& c, std::ostream* os) { *os << c.name; }

class HedgehogMerges : public ClearingTest, public ::testing::WithParamInterface<HedgehogCase> {};

// Without a swapped cell the pass picks the anchor itself: the middle of a row of three, or the
// corner where two lines cross. The merged hedgehog stands there and the other cells of the group
// empty; stage two is the highest, so it merges into itself.
TEST_P(HedgehogMerges, MergeIntoTheAnchorOneStageUp) {
    const HedgehogCase& c = GetParam();
    ASSERT_NE(start(c.before), nullptr);
    ASSERT_TRUE(scene->clearCheck(-1, -1));
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), c.after);
    EXPECT_EQ(leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Board, HedgehogMerges,
    ::testing::Values(HedgehogCase{"StageZero", {"G B G B", "H0 H0 H0 G"}, {"G B G B", "_ H1 _ G"}},
                      HedgehogCase{"StageOne", {"G B G B", "H1 H1 H1 G"}, {"G B G B", "_ H2 _ G"}},
                      HedgehogCase{"StageTwoStaysAtTwo", {"G B G B", "H2 H2 H2 G"}, {"G B G B", "_ H2 _ G"}},
                      HedgehogCase{"CrossingMergesAtTheCorner",
                                   {"H0 G B", "H0 B G", "H0 H0 H0"},
                                   {"_ G B", "_ B G", "H1 _ _"}}),
    [](const ::testing::TestParamInfo<HedgehogCase>& info) { return std::string(info.param.name); });

// The combo count before the pass, and the sound file expected for it without its extension.
struct ComboCase {
    int passesBefore;
    const char* sound;
};

class ComboSounds : public ClearingTest, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(ComboSounds, StepUpPerPassAndWrapAfterEight) {
    ASSERT_NE(start({"G B G B", "R R R G"}), nullptr);
    // Set by hand to stand in for earlier passes of the same move, which saves playing a real
    // chain of eight.
    scene->move.comboCount = GetParam().passesBefore;
    ASSERT_TRUE(scene->clearCheck(-1, -1));
    // clearCheck raises the count and plays the sound at once, so both can be checked before a
    // frame runs. The sound follows the old count modulo eight: 7 gives combo_7 and 8 gives
    // combo_0.
    EXPECT_EQ(scene->move.comboCount, GetParam().passesBefore + 1);
    const auto& calls = audio->getCalls();
    // start() has emptied the record, so the first effect in it belongs to this pass; other kinds
    // of audio call are skipped.
    auto first = std::find_if(calls.begin(), calls.end(),
                              [](const engine::AudioCall& c) { return c.kind == engine::AudioCall::Kind::PlayEffect; });
    ASSERT_NE(first, calls.end());
    EXPECT_EQ(first->file, std::string(GetParam().sound) + ".mp3");
    EXPECT_FLOAT_EQ(first->gain, 0.5f);
    ASSERT_TRUE(finish());
}

// The ninth pass of a move sounds like the first.
INSTANTIATE_TEST_SUITE_P(Board, ComboSounds,
                         ::testing::Values(ComboCase{0, "combo_0"}, ComboCase{7, "combo_7"}, ComboCase{8, "combo_0"}));

// Only a swap made without the force prop counts as a move; a pass with no swapped cells, or a
// forced swap, reports notMove.
struct HandOverCase {
    const char* name;
    bool swapped;
    bool forceMode;
    bool notMove;
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class HandOvers : public ClearingTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOvers, SayWhetherThePassCountsAsAMove) {
    const HandOverCase& c = GetParam();
    ASSERT_NE(start({"G B G B", "R R R G"}), nullptr);
    scene->props.forceMode = c.forceMode;
    // No piece changes place here. The three reds already line up, and the two cells merely tell
    // clearCheck that a swap led to the pass.
    ASSERT_TRUE(c.swapped ? scene->clearCheck(at(0, 0), at(1, 0)) : scene->clearCheck(-1, -1));
    ASSERT_TRUE(finish());
    EXPECT_EQ(scene->turn.lastClearOverNotMove, c.notMove);
}

INSTANTIATE_TEST_SUITE_P(Board, HandOvers,
                         ::testing::Values(HandOverCase{"Swap", true, false, false},
                                           HandOverCase{"AfterARefill", false, false, true},
                                           HandOverCase{"SwapWithTheForceProp", true, true, true}),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

TEST_F(ClearingTest, StartingThePassAgainReplacesThePendingOne) {
    ASSERT_NE(start({"G B G B", "R R R G"}), nullptr);
    ASSERT_TRUE(scene->clearCheck(at(0, 0), at(1, 0)));
    // The pending pass came from a swap and would report a move. Starting again with true must
    // win, which the flag shows after the hand-over.
    scene->doClear(true);
    ASSERT_TRUE(finish());
    EXPECT_TRUE(scene->turn.lastClearOverNotMove);
    // finish() returns after the first hand-over, so half a second more is run to catch a second
    // one from the replaced pass.
    for (int frame = 0; frame < 30; ++frame) engine::Director::getInstance()->step(1.f / 60.f);
    EXPECT_EQ(scene->turn.clearOverCalls, 1);
}

TEST_F(ClearingTest, ResetForClearKeepsTheMoveOnlyWhenAsked) {
    ASSERT_NE(start({"G B G B", "R R R R"}), nullptr);
    // Four reds with (0, 1) as the swapped cell plan one new special, and the pass raises the
    // combo count to 1. Both give the resets below something to act on.
    ASSERT_TRUE(scene->clearCheck(at(0, 1), -1));
    ASSERT_EQ(scene->move.newSpecials.size(), 1u);
    // True drops the marks and planned specials of the pass but keeps what belongs to the whole
    // move, such as the combo count.
    scene->resetForClear(true);
    EXPECT_TRUE(scene->move.willClear.empty());
    EXPECT_TRUE(scene->move.newSpecials.empty());
    EXPECT_TRUE(scene->move.sadClears.empty());
    EXPECT_EQ(scene->move.comboCount, 1);
    // Set by hand so that the full reset has a flag to clear.
    scene->turn.venomCleared = true;
    scene->resetForClear(false);
    EXPECT_EQ(scene->move.comboCount, 0);
    EXPECT_FALSE(scene->turn.venomCleared);
    // The pass still runs; the special it would have placed is gone with no trace.
    ASSERT_TRUE(finish());
    // With the marks gone the running pass finds nothing to clear, so even the four reds stay.
    EXPECT_EQ(board(), (std::vector<std::string>{"G B G B", "R R R R"}));
    EXPECT_EQ(leftovers(), "");
}

}  // namespace
}  // namespace match_test
