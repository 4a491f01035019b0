// Structures the set-up derives from marked cells: walls, portals, 2 x 2
// obstacles, snail trails and conveyor belts.
#include <algorithm>

#include "board/setup/BoardTestUtil.h"

using namespace board_test;

// Cells are numbered from the bottom left, so the first string is cells 3 to 5 and the second is 0
// to 2. Of the four marked walls, the left one on cell 3 and the top one on cell 4 face outward.
TEST(BoardStructures, WallsAreRecordedOnOneSideAndBlockBothWays) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({
                                         "Line_Left+FishRed Line_Top+FishRed Line_Bottom+FishRed",
                                         "Line_Right+FishRed FishRed FishRed",
                                     }));
    ASSERT_NE(scene, nullptr);
    // A wall toward the outside of the board records nothing.
    EXPECT_EQ(scene->board.walls.size(), 2u);
    // The key is the cell that carries the mark and the value lists the neighbours behind it:
    // right of cell 0 is 1, and below cell 5 is 2.
    EXPECT_EQ(scene->board.walls.at(0), std::vector<int>{1});
    EXPECT_EQ(scene->board.walls.at(5), std::vector<int>{2});
    EXPECT_FALSE(scene->isCanSwap(0, 1));
    // The wall is stored under cell 0 only, so a swap that starts at cell 1 has to look up the
    // other cell's entry as well.
    EXPECT_FALSE(scene->isCanSwap(1, 0));
    EXPECT_FALSE(scene->isCanSwap(2, 5));
    EXPECT_FALSE(scene->isCanSwap(5, 2));
    // A wall closes one side, not the whole cell: cell 0 may still swap upward, and cell 5
    // sideways.
    EXPECT_TRUE(scene->isCanSwap(0, 3));
    EXPECT_TRUE(scene->isCanSwap(4, 5));
    for (GameElement* line : cell(*scene, 0, 0).subElements) EXPECT_EQ(line->getParent(), scene->layers.topLayer);
}

// The two groups are laid out crosswise, so pairing the mouths by column or by order of appearance
// would give the wrong partners.
TEST(BoardStructures, PortalMouthsPairByGroup) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({
                                         "Channel_In:3+FishRed FishRed Channel_In:7+FishRed",
                                         "FishRed Channel_Out:7+FishRed Channel_Out:3+FishRed",
                                     }));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->board.channels.size(), 2u);
    // One entry per group number, holding the cell of each mouth: group 3 enters at cell 3 and
    // leaves at cell 2.
    EXPECT_EQ(scene->board.channels.at(3), (std::map<ChannelType, int>{{ChannelType::In, 3}, {ChannelType::Out, 2}}));
    EXPECT_EQ(scene->board.channels.at(7), (std::map<ChannelType, int>{{ChannelType::In, 5}, {ChannelType::Out, 1}}));
    const GameElement* mouth = cell(*scene, 1, 2).subElements.at(0);
    EXPECT_EQ(mouth->getElementType(), Channel);
    // The layer itself carries the direction as its status and the group number as its tag.
    EXPECT_EQ(mouth->getElementStatus(), static_cast<int>(ChannelType::In));
    EXPECT_EQ(mouth->getTag(), 7);
}

// Both names have to lead to the same element type and the same entry in fireStacks.
TEST(BoardStructures, TwoByTwoObstaclesFillTheirFourCells) {
    for (const char* name : {"FireStack", "Dolphin"}) {
        Sandbox sandbox;
        // The four cells at the lower left start as holes, which shows that the obstacle itself
        // makes them part of the board.
        LevelMap map = basicMap({"* * *", ". . *", ". . *"});
        map.place(name, 0, 0);
        map.place(name, 2, 2);  // would reach past the board: ignored
        GameScene* scene = load(sandbox, map);
        ASSERT_NE(scene, nullptr) << name;
        // One entry although two were placed; it also has to hold before begin() is dereferenced
        // below.
        ASSERT_EQ(scene->board.fireStacks.size(), 1u) << name;
        const auto& [big, cells] = *scene->board.fireStacks.begin();
        // The order is upper left, upper right, lower left, lower right, and the part numbers
        // below depend on it.
        EXPECT_EQ(cells, (std::vector<int>{3, 4, 0, 1})) << name;
        EXPECT_EQ(big->getElementType(), FireStack);
        EXPECT_EQ(big->getElementStatus(), 0);
        EXPECT_EQ(big->getPosition(), engine::Vec2(120.f, 120.f));  // the middle of cells 3, 4, 0 and 1
        EXPECT_EQ(big->getParent(), scene->layers.boardLayer);
        EXPECT_EQ(big->getLocalZOrder(), 2);
        for (int part = 0; part < 4; ++part) {
            const auto& block = scene->board.blocks[cells[part]];
            EXPECT_TRUE(block.enabled);
            // Each cell holds its own part with a status from 1 to 4: cell 3 has status 1 and cell
            // 1 has status 4. The large element is separate and has status 0.
            EXPECT_EQ(mainOf(block), (Piece{FireStack, part + 1})) << name << " part " << part;
        }
        // An obstacle that does not fit is dropped as a whole, so not even its one cell on the
        // board is changed.
        EXPECT_NE(mainOf(cell(*scene, 2, 2)).type, FireStack);
    }
}

TEST(BoardStructures, SnailTrailsFollowTheFixedSearchOrder) {
    Sandbox sandbox;
    // From the start, right comes first; the dead end at (0, 2) is left again
    // and the trail turns up at (0, 1).
    GameScene* scene = load(sandbox, basicMap({
                                         "SnailWayEnd SnailWay FishRed FishRed",
                                         "SnailWayBegin SnailWay SnailWay FishRed",
                                     }));
    ASSERT_NE(scene, nullptr);
    // Cell 2 is tried and dropped again, so it must not remain in the list; from 5 the trail goes
    // left to the end at 4.
    EXPECT_EQ(scene->board.snailWays, (std::vector<std::vector<int>>{{0, 1, 5, 4}}));
    // Status 1 marks the far end of the trail; the start has the same layer type with status 0.
    EXPECT_EQ(layersOf(cell(*scene, 1, 0)), (std::vector<Piece>{{SnailWayEnd, 1}, {SnailWay, 0}}));
    EXPECT_NE(mainOf(cell(*scene, 1, 0)).type, Snail);

    // A trail that reaches no end keeps only its start.
    GameScene* open = load(sandbox, basicMap({"SnailWayBegin SnailWay FishRed SnailWayEnd"}));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->board.snailWays, (std::vector<std::vector<int>>{{0}}));
}

// A belt is followed from an end that points against its direction, and each further cell is found
// from the direction of the current one.
TEST(BoardStructures, ConveyorBeltsRunFromTheirEntryEnd) {
    Sandbox sandbox;
    // Strings without a comma between them are joined, so the map has four rows: the first is
    // cells 12 to 15 and the row with the entry end is 4 to 7.
    GameScene* scene = load(sandbox, basicMap({
                                         // Ends pointing the way of their belt start nothing.
                                         "Conveyor_Right+ConveyorEnd_Right Conveyor_Right+ConveyorEnd_Right * *",
                                         // 8, 9: a belt without an entry end; 10, 11: the turn and the exit.
                                         "Conveyor_Right Conveyor_Right+ConveyorEnd_Right Conveyor_Right "
                                         "Conveyor_Right+ConveyorEnd_Right",
                                         // Entry end pointing against the belt, then a turn up.
                                         "Conveyor_Right+ConveyorEnd_Left Conveyor_Right Conveyor_Up *",
                                         "* * * *",
                                     }));
    ASSERT_NE(scene, nullptr);
    // Cell 6 points up and leads to 10, in the middle of the row above. Cells 8 and 9 lie before
    // that point and are not picked up.
    EXPECT_EQ(scene->board.conveyors, (std::vector<std::vector<int>>{{4, 5, 6, 10, 11}}));
    // Returns the first belt layer of a cell, or null if there is none; the cells asked for below
    // all have one.
    const auto beltLayer = [&](int index) -> GameElement* {
        for (GameElement* layer : scene->board.blocks[index].subElements) {
            if (layer->getElementType() == Conveyor) return layer;
        }
        return nullptr;
    };
    for (int index : {4, 5, 6, 10, 11}) EXPECT_TRUE(beltLayer(index)->isVisible()) << "cell " << index;
    // Belt pieces that no entry end leads to stay in their cells but are hidden.
    for (int index : {8, 9, 12, 13}) EXPECT_FALSE(beltLayer(index)->isVisible()) << "cell " << index;
    // Belt ends are drawn over the pieces, belts under them.
    EXPECT_EQ(beltLayer(4)->getParent(), scene->layers.boardLayer);
    // The negative order puts the belt behind siblings of order 0 in the same layer.
    EXPECT_EQ(beltLayer(4)->getLocalZOrder(), -2);
    EXPECT_EQ(cell(*scene, 1, 0).subElements.at(1)->getParent(), scene->layers.topLayer);
}
