// Butterflies fly up one cell per obstacle turn, except in the move in which
// they fell; one in the top row escapes and the level is lost.
#include "turn/TurnFixture.h"

#include "ui/PopupLayer.h"
#include "ui/StartLayer.h"

namespace turn_test {
namespace {

TEST_F(TurnTest, AButterflyThatFellDuringTheSettleDoesNotFlyThatTurn) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "G B Y . .",
                    "Butterfly R P . .",
                    "B Y Butterfly . ."}),
              nullptr);
    GameElement* faller = piece(1, 0);
    GameElement* flier = piece(0, 2);
    // The fish under the left butterfly goes: it falls in the settle.
    GameElement* gone = piece(0, 0);
    block(0, 0).element = nullptr;
    gone->removeFromParent();

    move();
    EXPECT_EQ(piece(0, 0), faller);
    EXPECT_EQ(pieceAt(1, 0), (Piece{FishGreen, 0}));
    // The other one swapped with the fish above it.
    EXPECT_EQ(piece(1, 2), flier);
    EXPECT_EQ(pieceAt(0, 2), (Piece{FishPurple, 0}));
    EXPECT_EQ(flier->getPosition(), block(1, 2).position);

    // In the next move both fly.
    move();
    EXPECT_EQ(piece(1, 0), faller);
    EXPECT_EQ(pieceAt(0, 0), (Piece{FishGreen, 0}));
    EXPECT_EQ(piece(2, 2), flier);
    EXPECT_EQ(pieceAt(1, 2), (Piece{FishYellow, 0}));
}

TEST_F(TurnTest, TwoButterfliesOneAboveTheOtherPassTheFishAboveThemDownTwoCells) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "G B Y . .",
                    "Butterfly R P . .",
                    "Butterfly Y B . ."}),
              nullptr);
    GameElement* lower = piece(0, 0);
    GameElement* upper = piece(1, 0);
    GameElement* fish = piece(2, 0);

    move();
    EXPECT_EQ(piece(2, 0), upper);
    EXPECT_EQ(piece(1, 0), lower);
    EXPECT_EQ(piece(0, 0), fish);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(piece(row, 0)->getPosition(), block(row, 0).position) << "row " << row;
}

TEST_F(TurnTest, AButterflyInTheTopRowEscapesAndTheLevelIsLost) {
    ASSERT_NE(play({"Butterfly R R G R",
                    "B G B Y B"}),
              nullptr);
    ASSERT_NE(scene->board.butterflyCatcher, nullptr);
    const engine::RefPtr<GameElement> butterfly = piece(1, 0);
    sounds();
    scene->move.busy = true;
    scene->clearOver(false);
    // The board stays whole in every frame of the escape: the caught butterfly
    // leaves its cell when the catcher takes it, and the board when it is gone.
    bool caught = false;
    for (int frame = 0; frame < 600 && !idle(); ++frame) {
        frames(1);
        ASSERT_EQ(scene->checkBoardInvariants(), "") << "frame " << frame;
        if (butterfly->getScale() < 1.f) caught = true;
    }
    ASSERT_TRUE(idle());
    EXPECT_TRUE(caught) << "the butterfly shrinks into the catcher";
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::ButterflyEscaped);
    EXPECT_TRUE(scene->move.busy);
    const std::vector<std::string> played = sounds();
    EXPECT_EQ(count(played, "fail"), 1);
    EXPECT_EQ(count(played, "over"), 0);
    // The level-start panel of the same level opens; no revive is offered.
    const std::vector<PopupLayer*> open = PopupLayer::openDialogs(scene);
    ASSERT_EQ(open.size(), 1u);
    auto* panel = dynamic_cast<StartLayer*>(open[0]);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->level(), scene->board.level);
    EXPECT_EQ(piece(1, 0), nullptr);
    EXPECT_EQ(butterfly->getParent(), nullptr);
    EXPECT_FLOAT_EQ(butterfly->getScale(), 0.f);
}

}  // namespace
}  // namespace turn_test
