// Snails crawl over lit trail cells, collecting what stands there; a snail
// behind another stops short of it; a fast snail runs the whole trail, is
// collected at its end and a new snail starts at the trail's first cell.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

class SnailTest : public TurnTest {
protected:
    // The trail layer of the cell as a clear leaves it: lit.
    void light(int row, int col) {
        for (GameElement* layer : block(row, col).subElements)
            if (layer->getElementType() == SnailWay) layer->setElementStatus(1, false, 0);
    }
    int litCells() const {
        int lit = 0;
        for (const auto& b : scene->board.blocks)
            for (const GameElement* layer : b.subElements)
                if (layer->getElementType() == SnailWay && layer->getElementStatus() == 1) ++lit;
        return lit;
    }
};

TEST_F(SnailTest, TheRearSnailStopsBeforeTheFrontOne) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "SnailWayBegin G+SnailWay Snail+SnailWay Y+SnailWay SnailWayEnd"},
                   {{"Target", "FishGreen:5,FishYellow:5,Snail:5"}}),
              nullptr);
    ASSERT_EQ(scene->board.snailWays, (std::vector<std::vector<int>>{{0, 1, 2, 3, 4}}));
    sounds();
    // Lit up to the front snail's cell; nothing lit ahead of it.
    light(0, 1);
    light(0, 2);
    GameElement* front = piece(0, 2);
    GameElement* rear = piece(0, 0);
    move();
    EXPECT_EQ(piece(0, 2), front);
    EXPECT_EQ(piece(0, 1), rear);
    EXPECT_EQ(pieceAt(0, 0).type, -1);
    EXPECT_EQ(pieceAt(0, 3), (Piece{FishYellow, 0}));
    EXPECT_TRUE(rear->isVisible());
    EXPECT_EQ(rear->getPosition(), block(0, 1).position);
    // The fish on the crawled cell was collected; no snail reached the end.
    EXPECT_EQ(realized(FishGreen), 1);
    EXPECT_EQ(realized(Snail), 0);
    EXPECT_EQ(count(sounds(), "snailmove"), 1);
    // The crawler is gone and the trail is dark again.
    EXPECT_EQ(litCells(), 0);
    for (engine::Node* child : scene->layers.elementLayer->getChildren())
        EXPECT_NE(dynamic_cast<GameElement*>(child), nullptr) << "a crawler was left on the board";
}

TEST_F(SnailTest, AFastSnailRunsToTheEndAndANewOneStartsTheTrail) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "SnailWayBegin G+SnailWay B+SnailWay Y+SnailWay SnailWayEnd"},
                   {{"Target", "FishGreen:5,FishBlue:5,FishYellow:5,Snail:5"}}),
              nullptr);
    const engine::RefPtr<GameElement> fast(piece(0, 0));
    fast->setElementStatus(1, false, 0);
    // Nothing lit: a fast snail does not need it.
    move();
    EXPECT_EQ(realized(Snail), 1);
    EXPECT_EQ(realized(FishGreen) + realized(FishBlue) + realized(FishYellow), 3);
    EXPECT_EQ(countPieces(Snail), 1);
    EXPECT_NE(piece(0, 0), fast.get());
    EXPECT_EQ(pieceAt(0, 0), (Piece{Snail, 0}));
    for (int col = 1; col < 5; ++col) EXPECT_EQ(pieceAt(0, col).type, -1) << "col " << col;
    // The new snail is a normal one: with the trail dark it stays put.
    move();
    EXPECT_EQ(pieceAt(0, 0), (Piece{Snail, 0}));
    EXPECT_EQ(realized(Snail), 1);
}

}  // namespace
}  // namespace turn_test
