// What a matched group leaves behind: which special appears where, and the
// shapes that fire at once instead of creating one.
#include "board/match/MatchFixture.h"

namespace match_test {
namespace {

// A board, the swap that led to it, and what has to be there once the clear has ended.
struct CreationCase {
    const char* name;
    std::vector<std::string> before;
    // The swapped cells as (row, col); row -1 for none.
    std::pair<int, int> a;
    std::pair<int, int> b;
    // An underscore is a cell that was emptied; the boards are compared before anything falls or
    // is refilled.
    std::vector<std::string> after;
    // Names without their last four characters, which the test cuts off. An empty list means that
    // no creation sound may play.
    std::vector<std::string> createSounds;  // in order
};

void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }

class SpecialCreation : public ClearingTest, public ::testing::WithParamInterface<CreationCase> {
protected:
    // Turns the row -1 marker into the -1 that clearCheck takes for no cell; the column is then
    // ignored.
    int cellOf(std::pair<int, int> p) const { return p.first < 0 ? -1 : at(p.first, p.second); }
};

TEST_P(SpecialCreation, LeavesTheEarnedSpecialAtTheAnchor) {
    const CreationCase& c = GetParam();
    ASSERT_NE(start(c.before), nullptr);
    const int a = cellOf(c.a);
    // Has to succeed before finish() makes sense, since a check without a match starts no clear.
    ASSERT_TRUE(scene->clearCheck(a, cellOf(c.b)));
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), c.after);
    EXPECT_EQ(leftovers(), "");
    // The end of the clear is reported once, even where two groups clear together or a blast and a
    // colour bomb go off in the same pass.
    EXPECT_EQ(scene->turn.clearOverCalls, 1);
    // The flag follows the first cell alone: with row -1 there, a is -1 and the clear counts as
    // not caused by a move.
    EXPECT_EQ(scene->turn.lastClearOverNotMove, a < 0);

    std::vector<std::string> created;
    // rfind with position 0 is a starts-with test, so clearing sounds are left out and only
    // creation sounds are compared.
    for (const std::string& s : sounds())
        if (s.rfind("create_", 0) == 0) created.push_back(s.substr(0, s.size() - 4));
    EXPECT_EQ(created, c.createSounds);
}

// The special goes to a swapped cell that lies in the group: in the column of four, (4, 1) is
// outside it, so (3, 0) gets the line. A group without one uses its third cell here, (0, 2) in the
// row of five and (3, 4) in the yellow column. In the case of seven, the blue fish at (1, 1) shows
// the blast and the red one at (5, 4) the colour bomb, as neither is in the group.
INSTANTIATE_TEST_SUITE_P(
    Board, SpecialCreation,
    ::testing::Values(
        CreationCase{"RowOfThreeCreatesNothing",
                     {"G B G B", "B G B G", "R R R G"}, {0, 1}, {1, 1},
                     {"G B G B", "B G B G", "_ _ _ G"}, {}},
        CreationCase{"RowOfFourGivesAColumnLineAtTheSwappedCell",
                     {"G B G B G", "B G B G B", "R R R R G"}, {0, 2}, {1, 2},
                     {"G B G B G", "B G B G B", "_ _ R2 _ G"}, {"create_hv"}},
        CreationCase{"ColumnOfFourGivesARowLineAtTheSecondSwappedCell",
                     {"G B G", "R G B", "R B G", "R G B", "R B G"}, {4, 1}, {3, 0},
                     {"G B G", "R1 G B", "_ B G", "_ G B", "_ B G"}, {"create_hv"}},
        CreationCase{"RowOfFiveAfterARefillGivesAColourBombInTheMiddle",
                     {"G B G B G", "B G B G B", "R R R R R"}, {-1, 0}, {-1, 0},
                     {"G B G B G", "B G B G B", "_ _ R3 _ _"}, {"create_magic"}},
        CreationCase{"LOfFiveGivesABombAtTheCorner",
                     {"R G B G B", "R B G B G", "R R R G B"}, {2, 0}, {-1, 0},
                     {"_ G B G B", "_ B G B G", "R4 _ _ G B"}, {"create_bomb", "create_magic"}},
        CreationCase{"TOfFiveGivesABombAtTheCrossing",
                     {"R R R", "G R B", "B R G"}, {0, 1}, {-1, 0},
                     {"_ R4 _", "G _ B", "B _ G"}, {"create_bomb", "create_magic"}},
        // Seven cells: a blast and a colour-bomb clear at the crossing, nothing stays.
        CreationCase{"LOfSevenFiresABlastAndAColourBombInstead",
                     {"G B G B R",
                      "B G B G B",
                      "R B G B G",
                      "R G B G B",
                      "R B G B G",
                      "R R R R G"},
                     {-1, 0}, {-1, 0},
                     {"G B G B _",
                      "B G B G B",
                      "_ B G B G",
                      "_ G B G B",
                      "_ _ G B G",
                      "_ _ _ _ G"},
                     {}},
        // A horizontal and a vertical group, each earning its own special.
        CreationCase{"SeparateRowAndColumnEachEarnOne",
                     {"G B G B Y",
                      "B G B G Y",
                      "G B G B Y",
                      "B G B G Y",
                      "R R R R G"},
                     {0, 1}, {-1, 0},
                     {"G B G B _",
                      "B G B G Y1",
                      "G B G B _",
                      "B G B G _",
                      "_ R2 _ _ G"},
                     {"create_hv", "create_hv"}}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return std::string(info.param.name); });

// No special is involved, so the count of three comes from the matched red fish alone.
TEST_F(ClearingTest, PlainMatchesCountTowardsTheTargets) {
    ASSERT_NE(start({"G B G B", "B G B G", "R R R G"}), nullptr);
    ASSERT_TRUE(scene->clearCheck(-1, -1));
    ASSERT_TRUE(finish());
    EXPECT_EQ(realized(FishRed), 3);
}

}  // namespace
}  // namespace match_test
