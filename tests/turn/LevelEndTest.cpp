// How a resolved move ends: the next move, out of moves, or - with every
// target reached - bonus time and the pass.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

struct EndCase {
    const char* name;
    int stepsLeft;
    bool handedBack;
    GameScene::LevelOutcome outcome;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class OpenTargets : public TurnTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(OpenTargets, TheMoveIsHandedBackOrTheLevelRunsOutOfMoves) {
    const EndCase& c = GetParam();
    ASSERT_NE(play({"R R G R B", "G B Y P W"}), nullptr);
    scene->flow.steps = c.stepsLeft;
    move();
    EXPECT_EQ(!scene->move.busy, c.handedBack);
    EXPECT_EQ(scene->flow.levelOutcome, c.outcome);
    EXPECT_FALSE(scene->flow.levelEnded);
}

INSTANTIATE_TEST_SUITE_P(Turn, OpenTargets,
                         ::testing::Values(EndCase{"MovesLeft", 2, true, GameScene::LevelOutcome::None},
                                           EndCase{"NoMovesLeft", 0, false, GameScene::LevelOutcome::OutOfMoves}));

TEST_F(TurnTest, ALevelWithNoTargetsAndNoMovesPassesAtOnceWithoutBonusTime) {
    ASSERT_NE(play({"R G B"}, {{"Target", ""}, {"Step", "0"}}), nullptr);
    EXPECT_TRUE(scene->flow.targets.empty());
    EXPECT_TRUE(scene->flow.levelEnded);
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::Passed);
    const auto played = sounds();
    EXPECT_EQ(count(played, "v_bonustime"), 0);
    EXPECT_EQ(count(played, "bonus_fly"), 0);
    EXPECT_EQ(pieceAt(0, 0), (Piece{FishRed, 0}));
}

TEST_F(TurnTest, BonusTimeWithMoreMovesThanPickableFish) {
    // No targets: complete at the end of the first cycle, with three moves left
    // and two fish to shoot at (the snow freezes the third in that cycle).
    ASSERT_NE(start({"R G B+SnowBlock"}, {{"Target", ""}, {"Step", "3"}}), nullptr);
    const engine::RefPtr<GameElement> red(piece(0, 0));
    const engine::RefPtr<GameElement> green(piece(0, 1));

    // Watched frame by frame: the moves drop to the pickable count at once,
    // then by one per shot, and each shot fish becomes a line fish or a bomb
    // before it goes off.
    std::vector<std::string> played;
    int stepsAtScore = -1;
    std::vector<int> stepsAtShots;
    std::vector<GameElement*> turned;
    for (int frame = 0; frame < 7200 && !idle(); ++frame) {
        frames(1);
        for (const std::string& s : sounds()) {
            played.push_back(s);
            if (s == "bonus_score") stepsAtScore = scene->flow.steps;
            if (s == "bonus_fly") stepsAtShots.push_back(scene->flow.steps);
        }
        for (GameElement* fish : {red.get(), green.get()}) {
            const int status = fish->getElementStatus();
            if ((status == FishStatus::RowLine || status == FishStatus::ColumnLine || status == FishStatus::Bomb) &&
                std::find(turned.begin(), turned.end(), fish) == turned.end())
                turned.push_back(fish);
        }
    }
    ASSERT_TRUE(idle());
    EXPECT_TRUE(scene->flow.levelEnded);
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::Passed);
    EXPECT_EQ(scene->flow.steps, 0);
    EXPECT_EQ(stepsAtScore, 2);
    EXPECT_EQ(stepsAtShots, (std::vector<int>{1, 0}));
    EXPECT_EQ(turned.size(), 2u);
    EXPECT_EQ(count(played, "v_bonustime"), 1);
    const auto first = [&](const char* name) { return std::find(played.begin(), played.end(), name) - played.begin(); };
    EXPECT_LT(first("v_bonustime"), first("bonus_score"));
    // The specials went off: their cells hold new plain fish.
    EXPECT_NE(piece(0, 0), red.get());
    EXPECT_NE(piece(0, 1), green.get());
    EXPECT_EQ(pieceAt(0, 0).status, 0);
    EXPECT_EQ(pieceAt(0, 1).status, 0);
    EXPECT_EQ(pieceAt(0, 2).status, FishStatus::Iced);
}

TEST_F(TurnTest, LinesThatFallIntoPlaceInBonusTimeMakeNoSpecials) {
    // The row line clears the bottom row; the outer columns drop one cell and
    // line four reds up in the middle row. In bonus time they clear as a plain
    // line, so no new special keeps bonus time going.
    ASSERT_NE(start({"R B P R", "G R R Y", "R1 . . G"}, {{"Target", ""}, {"Step", "0"}}), nullptr);
    std::vector<engine::RefPtr<GameElement>> reds{piece(2, 0), piece(1, 1), piece(1, 2), piece(2, 3)};
    ASSERT_TRUE(resolve());
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::Passed);
    const auto played = sounds();
    EXPECT_EQ(count(played, "v_bonustime"), 1);
    EXPECT_EQ(count(played, "clear_hv"), 1);
    for (const char* created : {"create_hv", "create_bomb", "create_magic"}) EXPECT_EQ(count(played, created), 0) << created;
    for (const auto& red : reds) EXPECT_EQ(red->getParent(), nullptr);
    for (const auto& cell : scene->board.blocks) {
        if (cell.element != nullptr) {
            EXPECT_EQ(cell.element->getElementStatus(), 0) << "cell " << cell.index;
        }
    }
}

}  // namespace
}  // namespace turn_test
