// Two specials swapped into each other, and a colour bomb swapped with a fish:
// which cells the combined effect marks for clearing.
#include <functional>
#include <set>

#include "board/input/InputFixture.h"

namespace input_test {
namespace {

using Cells = std::set<int>;

// A cell and the status its fish starts with. Rows count from the bottom, as in the fixture's
// at(row, col).
struct Spot {
    int row;
    int col;
    // Zero leaves a plain fish; otherwise a digit of the board notation, here 1 row line, 2 column
    // line, 3 colour bomb, 4 bomb or 7 iced. comboBoard writes it as one character, so it must
    // stay below 10.
    int status;
};

struct ComboCase {
    const char* name;
    Spot a;  // tapped first: the piece that moves
    Spot b;  // tapped second: the target cell
    // The cells the landing marks, worked out from the board as it stands once
    // the pieces have traded places.
    std::function<Cells(const GameScene&)> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.name; }

// Side of the square board and factor of the cell index, so cellOf agrees with the fixture's at()
// only on boards of this width: (3, 4) is 3 * 7 + 4 = 25.
constexpr int kSize = 7;
int cellOf(int row, int col) { return row * kSize + col; }

Cells rows(std::initializer_list<int> list) {
    Cells out;
    for (int r : list)
        for (int c = 0; c < kSize; ++c) out.insert(cellOf(r, c));
    return out;
}
Cells columns(std::initializer_list<int> list) {
    Cells out;
    for (int c : list)
        for (int r = 0; r < kSize; ++r) out.insert(cellOf(r, c));
    return out;
}
// Walking the board's own cells cuts the shape off at the edges: diamond(3, 4, 3) would have 25
// cells, but the one in column 7 does not exist, which leaves 24.
Cells diamond(int row, int col, int radius) {
    Cells out;
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            if (std::abs(r - row) + std::abs(c - col) <= radius) out.insert(cellOf(r, c));
    return out;
}
Cells join(Cells a, const Cells& b) {
    a.insert(b.begin(), b.end());
    return a;
}
// Reads the live board, so the answer depends on when it is called: after the landing it sees the
// pieces in their new cells and any colours already changed.
Cells colourCells(const GameScene& scene, ElementType colour) {
    Cells out;
    for (const GameScene::Block& block : scene.board.blocks)
        if (block.element != nullptr && block.element->getElementType() == colour) out.insert(block.index);
    return out;
}

// Colours run diagonally, so nothing lines up at the start; W (white) stands
// on the odd rows only.
std::vector<std::string> comboBoard(const Spot& a, const Spot& b) {
    const char* letters = "RGBYPW";
    std::vector<std::string> board;
    // The notation lists the top row first, so r counts down and row r ends up in board[kSize - 1
    // - r].
    for (int r = kSize - 1; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < kSize; ++c) {
            if (!line.empty()) line += ' ';
            // One step right moves two letters on and one step up moves one, so neighbours differ
            // in colour. At (3, 4), 3 + 8 = 11 and 11 % 6 = 5, a W; at (3, 3), 9 % 6 = 3, a Y.
            line += letters[(r + 2 * c) % 6];
            for (const Spot& s : {a, b})
                if (s.row == r && s.col == c && s.status != 0) line += char('0' + s.status);
        }
        board.push_back(line);
    }
    return board;
}

class Combos : public MoveTest, public ::testing::WithParamInterface<ComboCase> {
protected:
    // Runs frames until the clearing pass is waiting to start.
    bool untilPassPending() {
        // Two seconds at most. Checking after every single frame stops at the first sign of the
        // pass, while the marks are still there to read and nothing has been refilled.
        for (int frame = 0; frame < 120; ++frame) {
            frames(1);
            if (scene->isScheduled("WaitReadyForClear")) return true;
        }
        return false;
    }
};

TEST_P(Combos, MarkTheCombinedEffect) {
    const ComboCase& c = GetParam();
    ASSERT_NE(play(comboBoard(c.a, c.b)), nullptr);
    swap(c.a.row, c.a.col, c.b.row, c.b.col);
    ASSERT_TRUE(untilPassPending());
    // Copied into a set so that the comparison does not depend on the order in which cells were
    // marked.
    const Cells marked(scene->move.willClear.begin(), scene->move.willClear.end());
    // Evaluated now rather than when the case is declared, because some cases look up colours on
    // the board after the trade.
    EXPECT_EQ(marked, c.expected(*scene));
    ASSERT_TRUE(settle());
    // play() hands out 20 moves, and a combo costs one even where no three fish line up.
    EXPECT_EQ(scene->flow.steps, 19);
    EXPECT_EQ(leftovers(), "");
    // Refilled pieces may line up again, never fewer fish go.
    EXPECT_GE(clearedFish(), static_cast<int>(marked.size()));
}

const Spot kCentre{3, 3, 0};
const Spot kRight{3, 4, 0};

// Works on a copy, so kCentre and kRight stay plain for the other cases.
Spot with(Spot s, int status) {
    s.status = status;
    return s;
}

// Expected cells follow the traded places: a bomb at (3, 3) swapped with a line at (3, 4) goes off
// from (3, 4), and its diamond adds only (1, 4) to rows 2 to 5. The band of four holds the target
// row plus one below and two above for row 3, but two below and one above for rows 4 and 5, so
// target row 5 gives rows 3 to 6.
INSTANTIATE_TEST_SUITE_P(
    Board, Combos,
    ::testing::Values(
        ComboCase{"TwoBombsBlastTwiceWithRadiusThree", with(kCentre, 4), with(kRight, 4),
                  [](const GameScene&) { return join(diamond(3, 3, 3), diamond(3, 4, 3)); }},
        // The bomb lies in the band and goes off as well.
        ComboCase{"BombWithRowLineClearsFourRowsAroundTheMiddle", with(kCentre, 4), with(kRight, 1),
                  [](const GameScene&) { return join(rows({2, 3, 4, 5}), diamond(3, 4, 2)); }},
        ComboCase{"BombWithRowLineAboveTheMiddleReachesLower", Spot{4, 2, 1}, Spot{4, 3, 4},
                  [](const GameScene&) { return join(rows({2, 3, 4, 5}), diamond(4, 2, 2)); }},
        ComboCase{"BombWithRowLineAtTheTopEndsAtTheTopRow", Spot{6, 0, 4}, Spot{5, 0, 1},
                  [](const GameScene&) { return join(rows({3, 4, 5, 6}), diamond(5, 0, 2)); }},
        ComboCase{"BombWithColumnLineAtTheLeftStartsAtColumnZero", Spot{3, 0, 2}, Spot{3, 1, 4},
                  [](const GameScene&) { return join(columns({0, 1, 2, 3}), diamond(3, 0, 2)); }},
        ComboCase{"RowAndColumnLinesClearARowAndAColumn", with(kCentre, 1), with(kRight, 2),
                  [](const GameScene&) { return join(columns({3}), rows({3})); }},
        ComboCase{"TwoRowLinesAboveEachOtherClearTwoRows", with(kCentre, 1), Spot{4, 3, 1},
                  [](const GameScene&) { return rows({3, 4}); }},
        ComboCase{"TwoColumnLinesSideBySideClearTwoColumns", with(kCentre, 2), with(kRight, 2),
                  [](const GameScene&) { return columns({3, 4}); }},
        ComboCase{"ColourBombTakesEveryFishOfThePlainFishColour", with(kCentre, 3), kRight,
                  [](const GameScene& s) { return join(colourCells(s, FishWhite), {cellOf(3, 4)}); }},
        ComboCase{"ColourBombWithRowLineMakesEveryFishOfItsColourALine", with(kCentre, 3), with(kRight, 1),
                  [](const GameScene&) { return rows({1, 3, 5}); }},
        ComboCase{"ColourBombWithBombMakesEveryFishOfItsColourABomb", with(kCentre, 3), with(kRight, 4),
                  [](const GameScene& s) {
                      Cells out;
                      // The colour bomb has turned white as well, so both swapped cells are
                      // centres here. A cell index splits back into row and column: 25 / 7 = 3 and
                      // 25 % 7 = 4.
                      for (int cell : colourCells(s, FishWhite))
                          out = join(out, diamond(cell / kSize, cell % kSize, 2));
                      return out;
                  }},
        ComboCase{"TwoColourBombsClearTheWholeBoard", with(kCentre, 3), with(kRight, 3),
                  [](const GameScene&) { return rows({0, 1, 2, 3, 4, 5, 6}); }}),
    [](const ::testing::TestParamInfo<ComboCase>& info) { return std::string(info.param.name); });

TEST_F(MoveTest, ColourBombTurnsTheColourIntoCopiesOfTheSpecialBeforeTheyGoOff) {
    std::vector<std::string> board = comboBoard(with(kCentre, 3), with(kRight, 2));
    board[kSize - 1 - 5].replace(0, 1, "W5");  // the white at (5,0), sad, turns too
    ASSERT_NE(play(board), nullptr);
    // Fetched before the swap, so the pointer follows the piece to (3, 4).
    GameElement* bomb = piece(3, 3);
    swap(3, 3, 3, 4);
    frames(12);  // landed, not yet gone off
    EXPECT_EQ(bomb->getElementType(), FishWhite);
    // Covers the former colour bomb and the sad fish at (5, 0) too, whose old status has to give
    // way to the line.
    for (int cell : colourCells(*scene, FishWhite))
        EXPECT_EQ(scene->board.blocks[cell].element->getElementStatus(), FishStatus::ColumnLine) << "cell " << cell;
    EXPECT_TRUE(scene->move.willClear.empty());
}

// The ice keeps the colour bomb from combining. The trade lines nothing up either, so the pieces
// go back and the move is not spent.
TEST_F(MoveTest, ColourBombWithAnIcedFishIsAnOrdinarySwap) {
    std::vector<std::string> board = comboBoard(with(kCentre, 3), with(kRight, 7));
    ASSERT_NE(play(board), nullptr);
    const std::vector<Piece> before = snapshot();
    swap(3, 3, 3, 4);
    ASSERT_TRUE(settle());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(scene->flow.steps, 20);
    EXPECT_EQ(clearedFish(), 0);
}

}  // namespace
}  // namespace input_test
