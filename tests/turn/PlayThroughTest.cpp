// Real moves on a board holding every obstacle that acts between moves: each
// move is resolved (handed back or the level ended) within two minutes of game
// time and leaves a sound board.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

// The uint32_t parameter is handed to play() as its last argument, so each value plays the same
// layout and settings as a run of its own.
class PlayThrough : public TurnTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // A swap of two pickable neighbours that lines something up or combines
    // specials; false when there is none.
    bool findSwap(int& from, int& to) const {
        const int w = width();
        const int h = static_cast<int>(scene->board.mapSize.height);
        // Cells are numbered row by row from the bottom, so a % w is the column and a / w the row.
        // Trying only the right and upper neighbour visits each adjacent pair once. With w = 7,
        // cell 6 ends its row: right gives -1 and up gives 13.
        for (int a = 0; a < w * h; ++a) {
            if (!scene->isBlockIndexEnable(a)) continue;
            for (int b : {a % w < w - 1 ? a + 1 : -1, a / w < h - 1 ? a + w : -1}) {
                // The b < 0 test must come first, as -1 marks a neighbour off the board and must
                // not be used as an index.
                if (b < 0 || !scene->isBlockIndexEnable(b) || !scene->isCanSwap(a, b)) continue;
                const GameElement* pa = scene->board.blocks[a].element;
                const GameElement* pb = scene->board.blocks[b].element;
                const auto special = [](const GameElement* p) {
                    return GameScene::isFishElement(p->getElementType()) && p->getElementStatus() >= 1 &&
                           p->getElementStatus() <= 4;
                };
                bool lines = special(pa) && special(pb);
                if (!lines) {
                    // A trial swap: only the two element pointers change places, while the pieces'
                    // nodes stay put. It is undone before the result is looked at, so the board is
                    // left as found and swapBlock makes the real move.
                    std::swap(scene->board.blocks[a].element, scene->board.blocks[b].element);
                    lines = !scene->findMatchGroups().empty();
                    std::swap(scene->board.blocks[a].element, scene->board.blocks[b].element);
                }
                if (lines) {
                    from = a;
                    to = b;
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_P(PlayThrough, EveryMoveResolves) {
    // Row 8 lies just above the eight rows of the layout and row -1 just below them, both in
    // column 3.
    outside = {{"BlackPearlCreator", 8, 3}, {"BlackPearlCollector", -1, 3}};
    ASSERT_NE(play({"* * * * * * *",
                    "* * * * * * *",
                    "* Shark * * * Jellyfish *",
                    "*+DoorClose * Venom * * * JellyfishColor",
                    "SnailWayBegin *+SnailWay *+SnailWay *+SnailWay SnailWayEnd * Octopus",
                    "* *+IceBlock_5 * SeaGrassStackLeft * *+SnowBlock *",
                    "*+Conveyor_Right+ConveyorEnd_Left *+Conveyor_Right *+Conveyor_Right+ConveyorEnd_Right * "
                    "ElectricEel+ElectricEelHouse * ElectricEelHouse",
                    "HermitCrab_0 * TortoiseEgg_0 * Hedgehog_0 *+Coral Butterfly"},
                   {{"Target", "FishRed:40,BlackPearl:2,Venom:3,Snail:1"},
                    {"Element", "FishRed,FishGreen,FishBlue,FishYellow"},
                    {"Step", "30"}},
                   GetParam()),
              nullptr);
    ASSERT_EQ(scene->checkBoardInvariants(), "");
    int moves = 0;
    // The cap equals the Step setting, so the loop ends even if no outcome is ever set.
    while (scene->flow.levelOutcome == GameScene::LevelOutcome::None && moves < 30) {
        int from = -1;
        int to = -1;
        ASSERT_TRUE(findSwap(from, to)) << "no move on a board that was handed over, move " << moves;
        const int stepsBefore = scene->flow.steps;
        scene->swapBlock(from, to);
        ASSERT_TRUE(resolve()) << "move " << moves << " (" << from << " -> " << to << ") never resolved";
        ++moves;
        EXPECT_EQ(scene->flow.steps, stepsBefore - 1) << "move " << moves;
        // A level that has ended keeps move.busy set, so the checks below hold only for a move
        // that was handed back.
        if (scene->flow.levelOutcome != GameScene::LevelOutcome::None) break;
        EXPECT_FALSE(scene->move.busy);
        ASSERT_EQ(scene->checkBoardInvariants(), "") << "after move " << moves;
        EXPECT_FALSE(scene->turn.obstacleTurnPending);
        EXPECT_FALSE(scene->turn.conveyorTurnPending);
        EXPECT_TRUE(scene->turn.movedEels.empty());
    }
    // Without this, a level already over after play() would skip the loop and pass untested.
    EXPECT_GT(moves, 0);
}

INSTANTIATE_TEST_SUITE_P(Turn, PlayThrough, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace turn_test
