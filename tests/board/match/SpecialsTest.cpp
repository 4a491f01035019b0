// Specials going off: lines, bombs and colour bombs, how they set each other
// off, and what they do to the fish and layers they hit.
#include <set>

#include "board/match/MatchFixture.h"

namespace match_test {
namespace {

// A group that already holds a line fish does not turn its earned special into a piece; the effect
// goes off in the same clear.
TEST_F(ClearingTest, FourWithALineFishFiresItAndTheLineItWouldHaveMade) {
    ASSERT_NE(start({"G B G B G",
                     "B G B G B",
                     "R1 R R R G"}),
              nullptr);
    // The swapped cell (0, 2) is where the new line would have stood, which is why column 2 is the
    // one cleared.
    ASSERT_TRUE(scene->clearCheck(at(0, 2), -1));
    ASSERT_TRUE(finish());
    // The row line clears row 0, the would-be column line column 2.
    EXPECT_EQ(board(), (std::vector<std::string>{"G B _ B G", "B G _ G B", "_ _ _ _ _"}));
    // One sound for the R1 fish and one for the line that never became a piece, so no creation
    // sound follows.
    EXPECT_EQ(played("clear_hv"), 2);
    EXPECT_EQ(played("create_hv"), 0);
    EXPECT_EQ(leftovers(), "");
}

// Covers a line fired without any match: the cell is marked by hand and then cleared.
TEST_F(ClearingTest, LineTakesSeaGrassAndClearsSadAndIcedFishAsPlainOnes) {
    ASSERT_NE(start({"G B G B", "R1 R5 B+SeaGrass R7"}), nullptr);
    // Marking comes first and pulls in the rest of the row through the line fish; doClear then
    // works on what was marked.
    scene->checkWillClear(at(0, 0));
    scene->doClear(false);
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"G B G B", "_ _ _ _"}));
    // The grass and the blue fish on it go in the same hit; the layer does not shield the piece.
    EXPECT_TRUE(scene->board.blocks[at(0, 2)].subElements.empty());
    // Made plain first, the sad and the iced fish count like the line fish.
    EXPECT_EQ(realized(FishRed), 3);
    EXPECT_FALSE(scene->turn.lastClearOverNotMove);
    EXPECT_EQ(leftovers(), "");
}

// The line is red and the bomb it hits is blue. The blue fish at (2, 0), (2, 2) and (1, 3) vanish,
// so the bomb's own colour decides, not that of the piece that hit it.
TEST_F(ClearingTest, LineSetsOffAColourBombOnTheColourOfItsOwnPiece) {
    ASSERT_NE(start({"B G B Y G",
                     "G Y G B Y",
                     "R1 G B3 G Y"}),
              nullptr);
    scene->checkWillClear(at(0, 0));
    // The argument comes back as lastClearOverNotMove when the clear ends; the test above passes
    // false and reads false.
    scene->doClear(true);
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"_ G _ Y G", "G Y G _ Y", "_ _ _ _ _"}));
    EXPECT_EQ(played("clear_magic"), 1);
    EXPECT_TRUE(scene->turn.lastClearOverNotMove);
    EXPECT_EQ(leftovers(), "");
}

TEST_F(ClearingTest, ColourBombTakesEachColourOncePerPassAndSkipsItsOwnKind) {
    ASSERT_NE(start({"R G R3 G", "R3 G R B"}), nullptr);
    // Without a partner piece the bomb uses its own colour, red, and marks the plain red fish at
    // (1, 0) and (0, 2).
    scene->specialWillClear(3, at(0, 0), nullptr);
    // The red colour bomb was not taken; setting it off now finds red taken.
    EXPECT_EQ(scene->move.willClear.count(at(1, 2)), 0u);
    scene->checkWillClear(at(1, 2));
    // Still a single entry: the second bomb is marked for clearing, but its colour is already
    // listed, so it does not fire again.
    EXPECT_EQ(scene->move.colourBombColours, std::vector<int>{FishRed});
    scene->doClear(true);
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"_ G _ G", "_ G _ B"}));
    EXPECT_EQ(played("clear_magic"), 1);
    // The list must be emptied with the pass, or a red colour bomb in a later pass would find its
    // colour already taken.
    EXPECT_TRUE(scene->move.colourBombColours.empty());
    EXPECT_EQ(leftovers(), "");
}

// The partner is a colour bomb too, which widens the effect from one colour to the whole board.
// The bomb G4 and the line B1 are removed like plain fish, hence no sound of their own.
TEST_F(ClearingTest, DoubleColourBombTakesEveryFishWithoutFiringSpecials) {
    ASSERT_NE(start({"R3 G4 B1 Y", "R3 G B Y"}), nullptr);
    scene->specialWillClear(3, at(0, 0), piece(1, 0));
    scene->doClear(false);
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"_ _ _ _", "_ _ _ _"}));
    EXPECT_EQ(played("clear_magic"), 1);
    EXPECT_EQ(played("clear_bomb"), 0);
    EXPECT_EQ(played("clear_hv"), 0);
    EXPECT_EQ(leftovers(), "");
}

TEST_F(ClearingTest, ColourBombFishFlyToTheBombBeforeTheyAreCleared) {
    ASSERT_NE(start({"R G B", "B3 R G"}), nullptr);
    // Kept so that the same element can be recognised in its cell halfway through the animation.
    GameElement* taken = piece(1, 0);
    // With a partner, the partner's colour is taken: the red fish go although the bomb is blue,
    // and the blue one at (1, 2) stays.
    scene->specialWillClear(3, at(0, 0), taken);
    scene->doClear(false);
    // Sixty-two frames are about 1.03 s, between the end of the flight and the end of the bomb's
    // effect. Calling finish() here would skip the state to be checked.
    for (int frame = 0; frame < 62; ++frame) engine::Director::getInstance()->step(1.f / 60.f);
    // Wobbled and flown over (0.92 s), the fish waits hidden on the bomb's cell
    // until the bomb's own effect (1.17 s) has ended.
    EXPECT_EQ(piece(1, 0), taken);
    EXPECT_FALSE(taken->isVisible());
    // Only the drawn position has moved; the board still lists the fish under (1, 0) until it is
    // cleared.
    EXPECT_LT(taken->getPosition().distance(scene->board.blocks[at(0, 0)].position), 0.01f);
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"_ G B", "_ _ G"}));
    EXPECT_EQ(leftovers(), "");
}

struct BlastCase {
    const char* name;
    int row;
    int col;
    // Counted in steps along rows and columns: a cell is hit when its row distance plus its column
    // distance is at most this. From (2, 2) with radius 2, (1, 1) is hit and (0, 1) is not.
    int radius;
    std::set<std::pair<int, int>> cleared;
};

void PrintTo(const BlastCase& c, std::ostream* os) { *os << c.name; }

class Blasts : public ClearingTest, public ::testing::WithParamInterface<BlastCase> {};

// The checkerboard has no runs, so the cells found empty are the work of the blast alone.
TEST_P(Blasts, ClearTheDiamondCellsOnTheBoard) {
    const BlastCase& c = GetParam();
    ASSERT_NE(start({"G B G B G", "B G B G B", "G B G B G", "B G B G B", "G B G B G"}), nullptr);
    // The blast needs no bomb piece; here a plain fish stands at its centre.
    scene->superBombWillClear(at(c.row, c.col), c.radius);
    scene->doClear(true);
    ASSERT_TRUE(finish());
    std::set<std::pair<int, int>> cleared;
    // The bounds repeat the size of the board above and have to change with it.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
            if (empty(row, col)) cleared.insert({row, col});
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(played("clear_bomb"), 1);
    EXPECT_EQ(leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Board, Blasts,
    ::testing::Values(
        BlastCase{"CornerKeepsToTheBoard", 0, 0, 2, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}}},
        BlastCase{"CentreClearsThirteen", 2, 2, 2,
                  {{0, 2}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {4, 2}}},
        BlastCase{"TopEdgeRadiusOne", 4, 3, 1, {{4, 2}, {4, 3}, {4, 4}, {3, 3}}}),
    [](const ::testing::TestParamInfo<BlastCase>& info) { return std::string(info.param.name); });

// The line at (2, 2) is the tip of the bomb's radius 2 diamond, so it is just reached. Its column
// then adds (3, 2) and (4, 2), which the blast could not reach.
TEST_F(ClearingTest, SpecialsSetEachOtherOffOnce) {
    // The bomb's blast reaches the column line, whose column reaches the bomb again.
    ASSERT_NE(start({"G B G B G", "B G B G B", "G B R2 B G", "B G B G B", "G B R4 B G"}), nullptr);
    scene->checkWillClear(at(0, 2));
    scene->doClear(true);
    ASSERT_TRUE(finish());
    EXPECT_EQ(board(), (std::vector<std::string>{"G B _ B G", "B G _ G B", "G B _ B G", "B _ _ _ B", "_ _ _ _ _"}));
    // One sound for each special shows that the hit coming back from the line did not fire the
    // bomb a second time.
    EXPECT_EQ(played("clear_bomb"), 1);
    EXPECT_EQ(played("clear_hv"), 1);
    EXPECT_EQ(leftovers(), "");
}

}  // namespace
}  // namespace match_test
