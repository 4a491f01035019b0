// Which cells line up: run lengths, what breaks a run, and how crossing runs
// merge into one group.
#include "board/match/MatchFixture.h"

namespace match_test {
namespace {

using Cells = std::vector<std::pair<int, int>>;  // (row, col), in group order

// One board with the three group lists expected from it. Runs that were merged into a crossed
// group do not show up again in the horizontal or vertical list.
struct ShapeCase {
    // Also becomes the generated test's name, so it has to be unique in the suite and hold just
    // letters, digits and underscores.
    const char* name;
    // Listed top row first, so the last string is row 0. A digit after a colour letter is the
    // fish's status.
    std::vector<std::string> board;
    std::vector<Cells> horizontal;
    std::vector<Cells> vertical;
    std::vector<Cells> crossed;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class MatchShapes : public ClearingTest, public ::testing::WithParamInterface<ShapeCase> {
protected:
    // Keeps the order of the groups and of the cells inside them, so the comparisons below check
    // order as well as membership.
    std::vector<Cells> asCells(const std::vector<std::vector<int>>& groups) const {
        std::vector<Cells> out;
        for (const auto& group : groups) {
            Cells cells;
            // Undoes index = row * width + col: on a board five wide, index 11 becomes (2, 1).
            for (int index : group) cells.emplace_back(index / width(), index % width());
            out.push_back(cells);
        }
        return out;
    }
};

TEST_P(MatchShapes, FindsAndMergesRuns) {
    const ShapeCase& c = GetParam();
    ASSERT_NE(start(c.board), nullptr);
    // Asks for the groups directly instead of going through clearCheck, so the result is checked
    // without starting a clear.
    const GameScene::MatchGroups groups = scene->findMatchGroups();
    EXPECT_EQ(asCells(groups.horizontal), c.horizontal);
    EXPECT_EQ(asCells(groups.vertical), c.vertical);
    // The shared cell leads, then the rest of the column, then the rest of the row: the T gives
    // (2, 1), then (0, 1), (1, 1), then (2, 0), (2, 2).
    EXPECT_EQ(asCells(groups.crossed), c.crossed);
}

// A run needs three cells, so the splitting cases depend on what remains at each side: R R R7 R R
// leaves two and two and finds nothing, while the hole in R R . R R R leaves two and three and
// finds one run. In the case with two horizontals, the column takes row 0 into the crossed group;
// the row 4 run stays horizontal, so (4, 0) belongs to both groups.
INSTANTIATE_TEST_SUITE_P(
    Board, MatchShapes,
    ::testing::Values(
        ShapeCase{"FourInARowIsOneRun",
                  {"G B G B G",
                   "B G B G B",
                   "R R R R G"},
                  {{{0, 0}, {0, 1}, {0, 2}, {0, 3}}}, {}, {}},
        ShapeCase{"FiveInAColumnIsOneRun",
                  {"R G B", "R B G", "R G B", "R B G", "R G B"},
                  {}, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}, {}},
        ShapeCase{"LSharesItsCornerFirst",
                  {"R G B G B",
                   "R B G B G",
                   "R R R G B"},
                  {}, {}, {{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}}},
        ShapeCase{"TMergesAtTheCrossing",
                  {"R R R",
                   "G R B",
                   "B R G"},
                  {}, {}, {{{2, 1}, {0, 1}, {1, 1}, {2, 0}, {2, 2}}}},
        ShapeCase{"PlusMergesAtTheMiddle",
                  {"G B G B",
                   "B R B G",
                   "R R R B",
                   "G R G B"},
                  {}, {}, {{{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}}}},
        ShapeCase{"SecondHorizontalThroughTheSameColumnStaysAlone",
                  {"R R R G",
                   "R G B B",
                   "R B G G",
                   "R G B B",
                   "R R R G"},
                  {{{4, 0}, {4, 1}, {4, 2}}}, {},
                  {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {0, 2}}}},
        ShapeCase{"ColourBombSplitsARun",
                  {"G B G B G B G", "R R R R3 R R R"},
                  {{{0, 0}, {0, 1}, {0, 2}}, {{0, 4}, {0, 5}, {0, 6}}}, {}, {}},
        ShapeCase{"IcedFishSplitsARun",
                  {"G B G B G", "R R R7 R R"},
                  {}, {}, {}},
        ShapeCase{"SpecialsSadAndElectrifiedMatchByColour",
                  {"G B G B", "R8 R5 R1 R4"},
                  {{{0, 0}, {0, 1}, {0, 2}, {0, 3}}}, {}, {}},
        ShapeCase{"ClosedDoorCutsTheRun",
                  {"G B G B", "R R+DoorClose R R"},
                  {}, {}, {}},
        ShapeCase{"OpenDoorDoesNotCut",
                  {"G B G B", "R R+DoorOpen R B"},
                  {{{0, 0}, {0, 1}, {0, 2}}}, {}, {}},
        ShapeCase{"HoleCutsTheRun",
                  {"G B G B G B", "R R . R R R"},
                  {{{0, 3}, {0, 4}, {0, 5}}}, {}, {}},
        ShapeCase{"RunsStopAtTheEndOfTheRow",
                  {"R G B G", "G R R R"},
                  {{{0, 1}, {0, 2}, {0, 3}}}, {}, {}},
        ShapeCase{"HedgehogsOfDifferentStagesDoNotMatch",
                  {"G B G B", "H0 H0 H1 G"},
                  {}, {}, {}},
        ShapeCase{"HedgehogsOfOneStageMatch",
                  {"G B G B", "H1 H1 H1 G"},
                  {{{0, 0}, {0, 1}, {0, 2}}}, {}, {}},
        ShapeCase{"OtherKindsNeverMatch",
                  {"G B G B", "Shark Shark Shark G"},
                  {}, {}, {}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(ClearingTest, NoMatchStartsNothing) {
    ASSERT_NE(start({"G B G", "B G B", "G B G"}), nullptr);
    // The two -1 arguments mean that no swapped cells are given.
    EXPECT_FALSE(scene->clearCheck(-1, -1));
    // A check that finds nothing does not leave the board marked as free; code that relies on busy
    // being false cannot count on clearCheck for it.
    EXPECT_TRUE(scene->move.busy);
    // A callback under this name would mean that a clear is waiting to run although nothing
    // matched.
    EXPECT_FALSE(scene->isScheduled("WaitReadyForClear"));
    EXPECT_EQ(scene->move.comboCount, 0);
    EXPECT_TRUE(sounds().empty());
}

}  // namespace
}  // namespace match_test
