// What moves the board between moves besides the creatures: black pearls in
// the bottom row, conveyor belts and eels that arrived in their house.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

TEST_F(TurnTest, BlackPearlsInTheBottomRowAreCollectedOnlyOverACollector) {
    outside = {{"BlackPearlCollector", -1, 0}};
    // Column 0: over the collector. Column 1: no collector. Column 2: on a
    // portal entry whose exit (top right) is taken, so the pearl waits there.
    ASSERT_NE(play({"R R G R B+Channel_Out:1",
                    ". . . . .",
                    "BlackPearl BlackPearl BlackPearl+Channel_In:1 G Y"},
                   {{"Target", "BlackPearl:5"}}),
              nullptr);
    EXPECT_EQ(scene->board.pearlCollectorColumns, (std::vector<int>{0}));
    EXPECT_EQ(pieceAt(0, 0).type, -1);
    EXPECT_EQ(pieceAt(0, 1).type, -1);
    EXPECT_EQ(pieceAt(0, 2), (Piece{BlackPearl, 0}));
    EXPECT_EQ(realized(BlackPearl), 1);
    EXPECT_EQ(scene->board.pearlCount, 1);
    EXPECT_EQ(count(sounds(), "blackpearl"), 1);
}

TEST_F(TurnTest, ConveyorBeltsShiftOncePerMoveCarryingIceAndGrass) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "G+Conveyor_Right+ConveyorEnd_Left B+Conveyor_Right+IceBlock_5 "
                    "Y+Conveyor_Right+ConveyorEnd_Right+SeaGrass P W"}),
              nullptr);
    ASSERT_EQ(scene->board.conveyors, (std::vector<std::vector<int>>{{0, 1, 2}}));
    const auto carried = [this](int col) {
        std::vector<int> kinds;
        for (const Piece& layer : layersAt(0, col))
            if (layer.type == IceBlock || layer.type == SeaGrass) kinds.push_back(layer.type);
        return kinds;
    };
    move();
    // One step along; the last cell's load comes round to the first.
    EXPECT_EQ(pieceAt(0, 0).type, FishYellow);
    EXPECT_EQ(pieceAt(0, 1).type, FishGreen);
    EXPECT_EQ(pieceAt(0, 2).type, FishBlue);
    EXPECT_EQ(carried(0), (std::vector<int>{SeaGrass}));
    EXPECT_EQ(carried(1), (std::vector<int>{}));
    EXPECT_EQ(carried(2), (std::vector<int>{IceBlock}));
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(piece(0, col)->getPosition(), block(0, col).position) << "col " << col;
        EXPECT_TRUE(piece(0, col)->isVisible()) << "col " << col;
    }
    for (GameElement* layer : block(0, 0).subElements) {
        if (layer->getElementType() != SeaGrass) continue;
        EXPECT_EQ(layer->getPosition(), block(0, 0).position);
    }
    // Cycles without a move do not shift the belt.
    scene->move.busy = true;
    scene->clearOver(true);
    ASSERT_TRUE(resolve());
    EXPECT_EQ(pieceAt(0, 0).type, FishYellow);
    move();
    EXPECT_EQ(pieceAt(0, 0).type, FishBlue);
}

TEST_F(TurnTest, AnEelThatMovedHouseComesOutAndElectrifiesItsNeighbours) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "G Y B . .",
                    "B ElectricEelHouse Y . ElectricEel+ElectricEelHouse",
                    "Y G B . ."},
                   {{"Target", "ElectricEel:3"}}),
              nullptr);
    // The start electrified the eel's neighbours; the empty house has none.
    ASSERT_EQ(scene->board.emptyEelHouses, (std::vector<int>{at(1, 1)}));
    hit(1, 4);
    EXPECT_EQ(scene->turn.movedEels, (std::vector<int>{at(1, 1)}));
    move();
    EXPECT_TRUE(scene->turn.movedEels.empty());
    GameElement* eel = piece(1, 1);
    ASSERT_EQ(pieceAt(1, 1).type, ElectricEel);
    EXPECT_TRUE(eel->isVisible());
    EXPECT_EQ(eel->getUserObject(), nullptr);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1) continue;
            EXPECT_EQ(pieceAt(row, col).status, FishStatus::Electrified) << row << "," << col;
        }
    }
}

}  // namespace
}  // namespace turn_test
