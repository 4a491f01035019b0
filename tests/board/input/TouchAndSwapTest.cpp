// Picking pieces by tap, swapping by tap and by drag, the bump against a wall,
// the swap back when nothing lines up and the forced swap.
#include "board/input/InputFixture.h"

namespace input_test {
namespace {

// Rows top first. Swapping (1,2) with (2,2) above it lines up the reds of
// row 1; no other neighbour of (1,2) makes a line.
const std::vector<std::string> kBoard = {
    "Y B Y P",
    "B G R Y",
    "R R G B",
    "Y P B W"};

TEST_F(MoveTest, TapsSelectDeselectAndMoveTheSelection) {
    ASSERT_NE(play(kBoard), nullptr);
    tap(0, 0);
    EXPECT_EQ(scene->move.selectedIndex, at(0, 0));
    EXPECT_TRUE(hasMark(0, 0));

    tap(0, 0);  // the same piece again
    EXPECT_EQ(scene->move.selectedIndex, -1);
    EXPECT_FALSE(hasMark(0, 0));

    tap(0, 0);
    tap(2, 2);  // a distant piece takes the selection
    EXPECT_EQ(scene->move.selectedIndex, at(2, 2));
    EXPECT_FALSE(hasMark(0, 0));
    EXPECT_TRUE(hasMark(2, 2));

    tap(1, 0);
    tap(0, 3);  // one index lower, but the last cell of the row below: no neighbour
    EXPECT_EQ(scene->move.selectedIndex, at(0, 3));
    EXPECT_EQ(played("swap"), 0);
    EXPECT_FALSE(scene->move.busy);
}

TEST_F(MoveTest, TouchesOffTheBoardOrWhileBusyAreNotTaken) {
    ASSERT_NE(play(kBoard), nullptr);
    const engine::Vec2 below = centre(0, 0) - engine::Vec2(0.f, 200.f);
    events()->handleTouchBegin(below.x, below.y);
    events()->handleTouchEnd(below.x, below.y);
    EXPECT_EQ(scene->move.selectedIndex, -1);

    scene->move.busy = true;
    tap(1, 1);
    EXPECT_EQ(scene->move.selectedIndex, -1);
}

TEST_F(MoveTest, ArmedPropTakesTheTouchInsteadOfTheSelection) {
    ASSERT_NE(play(kBoard), nullptr);
    std::vector<int> offered;
    scene->props.propTargeting = [&offered](int cell) {
        offered.push_back(cell);
        return true;
    };
    scene->props.netMode = true;
    tap(1, 1);
    tap(3, 0);
    EXPECT_EQ(offered, (std::vector<int>{at(1, 1), at(3, 0)}));
    EXPECT_EQ(scene->move.selectedIndex, -1);
    EXPECT_EQ(played("swap"), 0);

    // Without targeting an armed prop takes nothing, and nothing is picked.
    scene->props.propTargeting = nullptr;
    tap(1, 1);
    EXPECT_EQ(scene->move.selectedIndex, -1);
}

struct DragCase {
    const char* name;
    float dx;
    float dy;
    bool swapped;
    int movesLeft;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Drags : public MoveTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drags, SwapOnceTheDragPassesHalfACell) {
    const DragCase& c = GetParam();
    ASSERT_NE(play(kBoard), nullptr);
    const std::vector<Piece> before = snapshot();
    drag(1, 2, c.dx, c.dy);
    ASSERT_TRUE(settle());
    EXPECT_EQ(played("swap"), c.swapped ? 1 : 0);
    EXPECT_EQ(scene->flow.steps, c.movesLeft);
    if (c.movesLeft == 20) {
        EXPECT_EQ(snapshot(), before);  // no swap, or swapped back
    } else {
        EXPECT_EQ(realized(FishRed), 3);  // the reds of row 1, with the red from (2,2)
    }
    if (!c.swapped) {
        EXPECT_EQ(scene->move.selectedIndex, at(1, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Board, Drags,
    ::testing::Values(DragCase{"ExactlySixtyRightDoesNothing", 60.f, 0.f, false, 20},
                      DragCase{"ExactlySixtyUpAndRightDoesNothing", 60.f, 60.f, false, 20},
                      DragCase{"SixtyOneRightSwapsBackWithoutALine", 61.f, 0.f, true, 20},
                      DragCase{"SixtyOneByFiftyIsHorizontal", 61.f, 50.f, true, 20},
                      DragCase{"FiftyBySixtyOneIsVertical", 50.f, 61.f, true, 19},
                      DragCase{"SixtyOneBySixtyOneCountsAsVertical", 61.f, 61.f, true, 19},
                      DragCase{"SixtyOneDownSwapsBackWithoutALine", 0.f, -61.f, true, 20},
                      DragCase{"SixtyOneLeftSwapsBackWithoutALine", -61.f, 0.f, true, 20}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(MoveTest, SwapThatLinesUpSpendsAMove) {
    ASSERT_NE(play(kBoard), nullptr);
    swap(1, 2, 2, 2);
    EXPECT_TRUE(scene->move.busy);
    EXPECT_EQ(scene->move.selectedIndex, -1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(played("swap"), 1);
    EXPECT_EQ(scene->flow.steps, 19);
    EXPECT_EQ(realized(FishRed), 3);
}

TEST_F(MoveTest, SwapWithoutALineGoesBackAndCostsNothing) {
    ASSERT_NE(play(kBoard), nullptr);
    const std::vector<Piece> before = snapshot();
    GameElement* moved = piece(0, 0);
    swap(0, 0, 0, 1);
    EXPECT_TRUE(scene->move.busy);
    tap(2, 2);  // ignored while the swap runs
    EXPECT_EQ(scene->move.selectedIndex, -1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(piece(0, 0), moved);
    EXPECT_EQ(moved->getPosition(), scene->board.blocks[at(0, 0)].position);
    EXPECT_EQ(scene->flow.steps, 20);
    EXPECT_FALSE(scene->move.busy);
    EXPECT_EQ(played("swap"), 1);
    EXPECT_EQ(played("unswap"), 0);
}

TEST_F(MoveTest, WallBetweenTheCellsOnlyBumpsThePieces) {
    // The same board with a wall over (1,2): the swap upwards would line up.
    std::vector<std::string> board = kBoard;
    board[2] = "R R G+Line_Top B";
    board[0] = "Y Y B Y";  // another move, so that the board is not reshuffled
    ASSERT_NE(play(board), nullptr);
    const std::vector<Piece> before = snapshot();
    GameElement* lower = piece(1, 2);
    swap(1, 2, 2, 2);
    EXPECT_TRUE(scene->move.busy);
    frames(20);  // halfway: leaning towards the wall
    EXPECT_GT(lower->getPositionY(), scene->board.blocks[at(1, 2)].position.y);
    ASSERT_TRUE(settle());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lower->getPosition(), scene->board.blocks[at(1, 2)].position);
    EXPECT_EQ(scene->flow.steps, 20);
    EXPECT_FALSE(scene->move.busy);
    EXPECT_EQ(played("unswap"), 1);
    EXPECT_EQ(played("swap"), 0);
    EXPECT_EQ(realized(FishRed), 0);
}

TEST_F(MoveTest, ForcedSwapStandsWithoutALineAndCostsNoMove) {
    std::vector<std::string> board = kBoard;
    board[3] = "Y+Line_Right P B W";
    ASSERT_NE(play(board), nullptr);
    GameElement* left = piece(0, 0);
    GameElement* right = piece(0, 1);
    scene->props.forceMode = true;
    swap(0, 0, 0, 1);  // across the wall, and nothing lines up
    ASSERT_TRUE(settle());
    EXPECT_EQ(piece(0, 1), left);
    EXPECT_EQ(piece(0, 0), right);
    EXPECT_FALSE(scene->props.forceMode);
    EXPECT_EQ(scene->flow.steps, 20);
    EXPECT_EQ(played("swap"), 1);
}

TEST_F(MoveTest, ForcedSwapMovesAnObstacleThePlayerCannotPick) {
    std::vector<std::string> board = kBoard;
    board[3] = "Shell P B W";
    ASSERT_NE(play(board), nullptr);
    tap(0, 0);
    EXPECT_EQ(scene->move.selectedIndex, -1);  // not without the prop

    scene->props.forceMode = true;
    GameElement* shell = piece(0, 0);
    swap(0, 0, 0, 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(piece(0, 1), shell);
    EXPECT_FALSE(scene->props.forceMode);
    EXPECT_EQ(scene->flow.steps, 20);
}

TEST_F(MoveTest, ButterflyMovedByTheSwapActsAtTheEndOfTheMove) {
    std::vector<std::string> board = kBoard;
    board[2] = "R R Butterfly B";
    ASSERT_NE(play(board), nullptr);
    GameElement* butterfly = piece(1, 2);
    swap(1, 2, 2, 2);  // the red comes down into row 1
    frames(11);        // landed; the move is being resolved
    EXPECT_EQ(std::count(scene->turn.actedElements.begin(), scene->turn.actedElements.end(), butterfly), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(realized(FishRed), 3);
}

}  // namespace
}  // namespace input_test
