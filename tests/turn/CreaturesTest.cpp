// Sharks and venom in the obstacle turn: a shark hit during a move sleeps
// through that move's turn, and at most one fish is poisoned per turn.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

TEST_F(TurnTest, SharkHitDuringTheMoveSleepsThroughItsTurnThenWakesAndEats) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "B G Shark Y P"},
                   {{"Target", "FishGreen:5,FishYellow:5"}}),
              nullptr);
    sounds();
    hit(0, 2);
    ASSERT_EQ(pieceAt(0, 2), (Piece{Shark, 1}));

    // The turn of the move that hit it: the shark sleeps on.
    move();
    EXPECT_EQ(pieceAt(0, 2), (Piece{Shark, 1}));
    // The next turn wakes it, and waking is all it does.
    move();
    EXPECT_EQ(pieceAt(0, 2), (Piece{Shark, 0}));
    EXPECT_EQ(pieceAt(0, 1), (Piece{FishGreen, 0}));
    EXPECT_EQ(pieceAt(0, 3), (Piece{FishYellow, 0}));
    EXPECT_EQ(count(sounds(), "sharkmove"), 0);

    // Awake, it eats one of its two fish and takes that cell; nothing is counted.
    move();
    EXPECT_EQ(pieceAt(0, 2).type, -1);
    const bool ateGreen = pieceAt(0, 1).type == Shark;
    EXPECT_EQ(pieceAt(0, 1), ateGreen ? (Piece{Shark, 0}) : (Piece{FishGreen, 0}));
    EXPECT_EQ(pieceAt(0, 3), ateGreen ? (Piece{FishYellow, 0}) : (Piece{Shark, 0}));
    EXPECT_EQ(realized(FishGreen) + realized(FishYellow), 0);
    EXPECT_EQ(count(sounds(), "sharkmove"), 1);
    // The eating display has gone with the shark's wait.
    EXPECT_EQ(countPieces(Shark), 1);
    for (const auto& b : scene->board.blocks)
        if (b.element != nullptr && b.element->getElementType() == Shark) {
            EXPECT_EQ(b.element->getUserObject(), nullptr);
            EXPECT_TRUE(b.element->isVisible());
        }
}

TEST_F(TurnTest, ExactlyOneFishIsPoisonedPerTurnAndNoneAfterAVenomWasCleared) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "Venom G B Y Venom"},
                   {{"Target", "Venom:9"}}),
              nullptr);
    sounds();
    move();
    EXPECT_EQ(countPieces(Venom), 3);
    EXPECT_EQ(count(sounds(), "venommove"), 1);
    // The new venom took a neighbour of one of the two.
    const bool leftSpread = pieceAt(0, 1).type == Venom;
    EXPECT_EQ(pieceAt(0, 1).type, leftSpread ? Venom : FishGreen);
    EXPECT_EQ(pieceAt(0, 3).type, leftSpread ? FishYellow : Venom);
    EXPECT_EQ(pieceAt(0, 2), (Piece{FishBlue, 0}));

    // A venom cleared during the move stops the spreading for that move only.
    hit(0, 0);
    ASSERT_TRUE(scene->turn.venomCleared);
    EXPECT_EQ(realized(Venom), 1);
    move();
    EXPECT_EQ(countPieces(Venom), 2);
    EXPECT_EQ(count(sounds(), "venommove"), 0);
    move();
    EXPECT_EQ(countPieces(Venom), 3);
    int fishLeft = 0;
    for (int col = 0; col < 5; ++col) fishLeft += GameScene::isFishElement(static_cast<ElementType>(pieceAt(0, col).type));
    EXPECT_EQ(fishLeft, 1);
}

}  // namespace
}  // namespace turn_test
