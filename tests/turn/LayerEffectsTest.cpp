// What the layers of a cell do to its fish once the board has settled.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

TEST_F(TurnTest, CoralKeepsAMultiplierAndCheersUpASadFishWhileOtherMultipliersLastOneMove) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "G+Coral B5+Coral Y P W"}),
              nullptr);
    // The first settle: coral gives its plain fish a multiplier of one and the
    // sad fish on coral recovers.
    EXPECT_EQ(piece(0, 0)->getMultiple(), 1);
    EXPECT_EQ(pieceAt(0, 1), (Piece{FishBlue, 0}));

    // Multipliers raised during a move: the boosted one outlasts the move's
    // settles, an old one without coral goes.
    GameElement* boosted = piece(0, 2);
    GameElement* stale = piece(0, 3);
    boosted->setMultiple(2);
    scene->turn.boostedFish.push_back(boosted);
    stale->setMultiple(1);
    piece(0, 0)->setMultiple(3);
    move();
    EXPECT_EQ(boosted->getMultiple(), 2);
    EXPECT_EQ(stale->getMultiple(), 0);
    EXPECT_EQ(piece(0, 0)->getMultiple(), 3);
    // The next move has not boosted it: its multiplier is gone.
    move();
    EXPECT_EQ(boosted->getMultiple(), 0);
    EXPECT_EQ(piece(0, 0)->getMultiple(), 3);
}

}  // namespace
}  // namespace turn_test
