// Hits as a clearing pass hands them out: a closed door shields from matches
// beside it but not from a clear of its own cell, and a fish beside several
// clears of one pass gains one multiplier step per pass.
#include "board/hits/HitsFixture.h"

using namespace board_test;


struct DoorCase {
    const char* door;
    bool ownCellCleared;
    int shellAfter;
};

class DoorHits : public HitsTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(DoorHits, ShieldOnlyFromMatchesBeside) {
    const DoorCase c = GetParam();
    ASSERT_NE(start(levelMap({std::string("FishGreen FishRed Shell+") + c.door})), nullptr);
    runPass({c.ownCellCleared ? at(0, 2) : at(0, 1)});
    EXPECT_EQ(piece(0, 2), (Piece{Shell, c.shellAfter}));
    EXPECT_EQ(piece(0, 1), c.ownCellCleared ? (Piece{FishRed, 0}) : (Piece{-1, -1}));
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorHits,
                         ::testing::Values(DoorCase{"DoorClose", false, 0}, DoorCase{"DoorClose", true, 1},
                                           DoorCase{"DoorOpen", false, 1}, DoorCase{"DoorOpen", true, 1}));

TEST_F(HitsTest, FishBesideTwoClearsGainsOneStepPerPass) {
    ASSERT_NE(start(levelMap({
                  "FishGreen FishGreen FishGreen",
                  "FishBlue  FishRed   FishBlue",
                  "FishGreen FishBlue  FishGreen",
              })),
              nullptr);
    GameElement* fish = block(1, 1).element;
    runPass({at(1, 0), at(1, 2)});
    EXPECT_EQ(fish->getMultiple(), 1);
    EXPECT_EQ(std::count(scene->turn.boostedFish.begin(), scene->turn.boostedFish.end(), fish), 1);

    runPass({at(0, 1)});
    EXPECT_EQ(fish->getMultiple(), 2) << "the next pass of the move hits it again";
    EXPECT_EQ(block(1, 1).element, fish);
    EXPECT_NE(fish->getChildByName(GameElement::kMultipleMarkName), nullptr);
}
