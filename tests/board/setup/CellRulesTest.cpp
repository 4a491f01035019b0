// What the set-up puts on each cell: main pieces versus layers, modifiers,
// object positions, the rows outside the board, and the cell predicates.
#include <algorithm>

#include "board/GameUtils.h"
#include "board/setup/BoardTestUtil.h"

using namespace board_test;

namespace {

// For pieces whose colour is drawn at random: a test can only demand that the result is one of the
// level's colours.
bool isLevelColour(const GameScene& scene, int type) {
    return std::find(scene.board.fishTypes.begin(), scene.board.fishTypes.end(), type) != scene.board.fishTypes.end();
}

}  // namespace

// The grid is four wide and three high, and its first string is row 2. Entries in a cell are
// joined with a plus sign and handled from left to right.
TEST(CellRules, MainEntriesLayersAndModifiers) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({
                                         "IceBlock_5+SadFish IceBlock_1 IceBlock_4 SnailWayBegin+FishRed",
                                         "ColorfulFish+FishBlue FishGreen+FishBlue SnowBlock+* .",
                                         "NoSuchThing Shark+FishRed FishRed+Shark FishRed",
                                     }));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->board.mapSize.width, 4);
    ASSERT_EQ(scene->board.mapSize.height, 3);

    // An ice layer under a random-coloured sad fish.
    const auto& sadCell = cell(*scene, 2, 0);
    EXPECT_TRUE(isLevelColour(*scene, mainOf(sadCell).type));
    EXPECT_EQ(mainOf(sadCell).status, FishStatus::Sad);
    // The number in the name runs against the status: IceBlock_5 gives 0, IceBlock_4 gives 1 and
    // IceBlock_1 gives 4.
    EXPECT_EQ(layersOf(sadCell), (std::vector<Piece>{{IceBlock, 0}}));

    // Thick ice (status 3 and up) is the cell's piece; thin ice is a layer.
    EXPECT_EQ(mainOf(cell(*scene, 2, 1)), (Piece{IceBlock, 4}));
    // Ice that is the piece itself must not be listed as a layer too.
    EXPECT_TRUE(layersOf(cell(*scene, 2, 1)).empty());
    EXPECT_EQ(layersOf(cell(*scene, 2, 2)), (std::vector<Piece>{{IceBlock, 1}}));
    // A cell that names only a layer is still filled with a random fish.
    EXPECT_TRUE(isLevelColour(*scene, mainOf(cell(*scene, 2, 2)).type));

    // A trail start carries a snail; the fish listed after it is ignored.
    EXPECT_EQ(mainOf(cell(*scene, 2, 3)), (Piece{Snail, 0}));
    // The start mark leaves two layers, with the end type listed before the trail type.
    EXPECT_EQ(layersOf(cell(*scene, 2, 3)), (std::vector<Piece>{{SnailWayEnd, 0}, {SnailWay, 0}}));
    // The map has no trail end, so the trail is its start alone, cell 2 * 4 + 3 = 11.
    EXPECT_EQ(scene->board.snailWays, (std::vector<std::vector<int>>{{11}}));

    // The modifier leaves the colour alone and only changes the status of the fish.
    EXPECT_EQ(mainOf(cell(*scene, 1, 0)), (Piece{FishBlue, FishStatus::ColoredRing}));
    // A later main entry replaces an earlier one.
    EXPECT_EQ(mainOf(cell(*scene, 1, 1)), (Piece{FishBlue, 0}));
    // This cell and the next name the same two pieces in opposite order, so the order decides and
    // not the kind of piece.
    EXPECT_EQ(mainOf(cell(*scene, 0, 1)), (Piece{FishRed, 0}));
    EXPECT_EQ(mainOf(cell(*scene, 0, 2)), (Piece{Shark, 0}));
    EXPECT_EQ(layersOf(cell(*scene, 1, 2)), (std::vector<Piece>{{SnowBlock, 0}}));
    // The star asks for a random fish, and the snow lies over it as a layer.
    EXPECT_TRUE(isLevelColour(*scene, mainOf(cell(*scene, 1, 2)).type));

    // Holes: no object, or only an unknown one.
    for (auto [row, col] : {std::pair{1, 3}, std::pair{0, 0}}) {
        const auto& hole = cell(*scene, row, col);
        // An unknown name counts as nothing, so its cell ends up like one with no object at all.
        EXPECT_FALSE(hole.enabled) << row << "," << col;
        EXPECT_EQ(hole.element, nullptr);
        EXPECT_FALSE(scene->isBlockIndexEnable(hole.index));
    }
    for (const auto& block : scene->board.blocks) {
        EXPECT_EQ(block.index, block.row * 4 + block.col);
        // Positions are cell centres: row 1, column 2 lies at (300, 180).
        EXPECT_EQ(block.position, engine::Vec2(120.f * (block.col + 0.5f), 120.f * (block.row + 0.5f)));
    }
}

// The board is three wide and two high. Row -1 is the collector row and row 2 the creator row; the
// objects below probe the limits around them.
TEST(CellRules, ObjectPositionsRoundAndRowsOutsideTheBoard) {
    Sandbox sandbox;
    LevelMap map = basicMap({"FishRed FishRed FishRed", "FishRed FishRed FishRed"});
    // Two rows of 120, and it has to match the grid, since the y values are measured from the top.
    const double mapHeight = 240;
    // Tiled y of a tile object is its bottom edge from the top; rows count from the bottom.
    const auto at = [&](const char* type, double col, double row) {
        // Row 0.5 becomes y = 240 - 60 = 180, halfway between two rows.
        map.objects.push_back({type, col * 120.0, mapHeight - row * 120.0});
    };
    at("SnowBlock", 1.499, 0.5);  // column 1, row 1 (a half rounds away from zero)
    at("Coral", 1.5, 0.49);       // column 2, row 0
    at("Coral", -0.58, 0);        // column -1: off the board
    at("Coral", 2.5, 0);          // column 3: off the board
    at("Coral", 1, 2.6);          // row 3: above the creator row
    at("Coral", 1, -1.6);         // row -2
    // The same type is placed once below the board and once on it, so only the row can decide
    // whether it is kept.
    map.place("BlackPearlCollector", -1, 1);
    map.place("BlackPearlCollector", 0, 0);  // inside the board: ignored
    map.place("FishBlue", -1, 2);            // only collectors stand below the board
    map.place("BlackPearlCreator", 2, 2);
    map.place("BlackPearlCreator", 1, 0);  // inside the board: ignored
    map.place("SnowBlock", 2, 0);          // only creators stand above it
    GameScene* scene = load(sandbox, map);
    ASSERT_NE(scene, nullptr);

    EXPECT_EQ(layersOf(cell(*scene, 1, 1)), (std::vector<Piece>{{SnowBlock, 0}}));
    EXPECT_EQ(layersOf(cell(*scene, 0, 2)), (std::vector<Piece>{{Coral, 0}}));
    // Counting over the whole board shows that the objects outside were dropped and not moved to
    // some nearby cell.
    int layerCount = 0;
    for (const auto& block : scene->board.blocks) layerCount += static_cast<int>(block.subElements.size());
    EXPECT_EQ(layerCount, 2);

    EXPECT_EQ(scene->board.pearlCollectorColumns, std::vector<int>{1});
    EXPECT_EQ(scene->board.pearlCreatorColumns, std::vector<int>{2});
    // The size has to be checked first, as the element at 0 is read next.
    ASSERT_EQ(scene->layers.pearlCollectors.size(), 1u);
    EXPECT_EQ(scene->layers.pearlCollectors[0]->getElementType(), BlackPearlCollector);
    // The usual centre formula carried on below the board: 120 * 1.5 = 180 and 120 * -0.5 = -60.
    EXPECT_EQ(scene->layers.pearlCollectors[0]->getPosition(), engine::Vec2(180.f, -60.f));
}

// The grid holds the same two pearls both times; only the target differs.
TEST(CellRules, BlackPearlsCountOnlyForAPearlTarget) {
    for (bool target : {true, false}) {
        Sandbox sandbox;
        LevelMap map = basicMap({"FishRed BlackPearl FishRed", "FishRed BlackPearl FishRed"});
        if (target) map.properties["Target"] = "BlackPearl:2";
        GameScene* scene = load(sandbox, map);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->board.hasPearlTarget, target);
        EXPECT_EQ(scene->board.pearlCount, target ? 2 : 0);
        // Both pearls stand in column 1. Without a pearl target the column stays at -1, although
        // the pearls are there.
        EXPECT_EQ(scene->board.pearlColumn, target ? 1 : -1);
    }
}

// Seven cells per row, so cells 0 to 6 are the second string and 7 to 13 the first. Grass, snow, a
// closed door, a hole and electrification each block a cell, while an open door does not.
TEST(CellRules, WhatThePlayerMayPickUp) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({
                                         "Shark Hedgehog_0 Butterfly BlackPearl Numismatics . ElectricEel",
                                         "FishRed SeaGrass+FishRed DoorClose+FishRed DoorOpen+FishRed "
                                         "SnowBlock+FishRed . FishRed",
                                     }));
    ASSERT_NE(scene, nullptr);
    // Row 0 first, then row 1; the fish under the eel is electrified.
    const std::vector<bool> expected = {true, false, false, true, false, false, false,
                                        false, true, true, true, true, false, false};
    // Differs from the list above only at cell 7, the shark: force mode does not lift layers,
    // doors or electrification.
    const std::vector<bool> forced = {true, false, false, true, false, false, false,
                                      true, true, true, true, true, false, false};
    for (int index = 0; index < 14; ++index) {
        // The mode is a switch on the scene and outlives the call, so it is set again before each
        // query.
        scene->props.forceMode = false;
        EXPECT_EQ(scene->isBlockIndexEnable(index), expected[index]) << "cell " << index;
        scene->props.forceMode = true;
        EXPECT_EQ(scene->isBlockIndexEnable(index), forced[index]) << "cell " << index << " with force";
    }
    // One below the first cell and one past the last: indices outside the board are refused, not
    // looked up.
    EXPECT_FALSE(scene->isBlockIndexEnable(-1));
    EXPECT_FALSE(scene->isBlockIndexEnable(14));
    // Explains the false at cell 6: the eel stands right above this fish.
    EXPECT_EQ(mainOf(cell(*scene, 0, 6)), (Piece{FishRed, FishStatus::Electrified}));
    EXPECT_TRUE(scene->isBlockClosedDoor(cell(*scene, 0, 2)));
    EXPECT_FALSE(scene->isBlockClosedDoor(cell(*scene, 0, 3)));
}

// A shared edge belongs to the lower cell: x = 120 is still column 0 and 120.5 is column 1. The
// row edge works alike, so (359, 240) is cell 5, while y = 241 would be row 2 and gives -1.
TEST(CellRules, BlockIndexOfAPoint) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({"* * *", "* * *"}));
    ASSERT_NE(scene, nullptr);
    // The index is built without a check on the column: x = 361 gives column 3 in row 0, and 0 * 3
    // + 3 is the first cell of row 1.
    const struct {
        float x, y;
        int index;
    } cases[] = {
        {0, 0, 0},       {120, 120, 0},  {120.5f, 0, 1}, {0, 120.5f, 3}, {359, 239, 5},
        {361, 0, 3},  // past the last column: the caller tests the rectangle first
        {0, 241, -1},    {359, 240, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scene->getBlockIndex(engine::Vec2(c.x, c.y)), c.index) << c.x << "," << c.y;
    }
}

// All eight neighbours count, diagonals included: the eel at (1, 3) reaches (0, 2) and (2, 2).
// Cell (2, 0) has the index right after that eel's and stays at 0, so the effect does not wrap
// around the edge.
TEST(CellRules, ElectricEelsElectrifyTheFishAroundThem) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({
                                         "FishRed FishRed FishRed FishRed",
                                         "FishRed FishRed Shark ElectricEel",
                                         "ElectricEel FishRed FishRed FishRed",
                                     }));
    ASSERT_NE(scene, nullptr);
    const int E = FishStatus::Electrified;
    // Rows from the bottom; the eels stand in a corner and at the right edge.
    const std::vector<std::vector<int>> statuses = {{0, E, E, E}, {E, E, 0, 0}, {0, 0, E, E}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The eels' own cells are part of the table and keep status 0.
            EXPECT_EQ(mainOf(cell(*scene, row, col)).status, statuses[row][col]) << row << "," << col;
        }
    }
    // The shark is next to an eel and keeps its type and status, since only fish are electrified.
    EXPECT_EQ(mainOf(cell(*scene, 1, 2)), (Piece{Shark, 0}));
}

// Four cells: a house with an eel, an empty house, a house with a fish, and an eel without a
// house. Only the two in the middle belong in the list.
TEST(CellRules, EelHousesWithoutAnEelAreListed) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({"ElectricEelHouse+ElectricEel ElectricEelHouse "
                                               "ElectricEelHouse+FishRed ElectricEel"}));
    ASSERT_NE(scene, nullptr);
    // A sorted copy, so that the test does not depend on the order in which the houses were found.
    std::vector<int> empty = scene->board.emptyEelHouses;
    std::sort(empty.begin(), empty.end());
    EXPECT_EQ(empty, (std::vector<int>{1, 2}));
    EXPECT_EQ(mainOf(cell(*scene, 0, 0)), (Piece{ElectricEel, 0}));
}

TEST(CellRules, ButterfliesShareOneCatcher) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({"Butterfly Butterfly FishRed"}));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->board.butterflyCatcher, nullptr);
    EXPECT_EQ(scene->board.butterflyCatcher->getElementType(), ButterflyCatcher);
    // The pointer on the board can only show one catcher, so a second one would go unnoticed
    // unless the layer's children are counted.
    int catchers = 0;
    for (engine::Node* child : scene->layers.topLayer->getChildren()) {
        // The layer may hold nodes of other types; the cast gives null for those and they are
        // skipped.
        auto* element = dynamic_cast<GameElement*>(child);
        if (element != nullptr && element->getElementType() == ButterflyCatcher) ++catchers;
    }
    EXPECT_EQ(catchers, 1);

    // Without a butterfly in the grid no catcher is created, so code using the pointer has to
    // expect null.
    GameScene* none = load(sandbox, basicMap({"FishRed FishGreen"}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->board.butterflyCatcher, nullptr);
}
