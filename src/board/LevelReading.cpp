// Reading a level: the encrypted map file, its properties, and the objects of
// the "Elements" group turned into per-cell entries.
#include <cstdio>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/tiled/TMXTiledMap.h"
#include "player/CourseUtils.h"
#include "services/CommonUtils.h"

// Builds a map from plain XML text and accepts it only if a board can be made from it. A null
// result comes with the reason in fault, without a file name, which readLevelMap puts in front.
engine::TMXTiledMap* GameScene::levelMapFromText(const std::string& text, std::string& fault) {
    engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(text, "", &fault);
    if (map == nullptr) return nullptr;
    const engine::Size size = map->getMapSize();
    const engine::Size tile = map->getTileSize();
    // A board needs cells, a tile size to place objects with, and its object group.
    if (size.width > kMaxBoardSide || size.height > kMaxBoardSide) {
        fault = "the board is " + std::to_string(static_cast<long>(size.width)) + " x " +
                std::to_string(static_cast<long>(size.height)) + " cells; a board has at most " +
                std::to_string(kMaxBoardSide) + " x " + std::to_string(kMaxBoardSide);
        return nullptr;
    }
    // Written as a negated test so that a size that is not a number fails as well; the comparison
    // above would let it through.
    if (!(size.width >= 1 && size.height >= 1)) {
        fault = "the board has no cells";
        return nullptr;
    }
    if (!(tile.width > 0 && tile.height > 0)) {
        fault = "the map has no tile size";
        return nullptr;
    }
    if (map->getObjectGroup("Elements") == nullptr) {
        fault = "the map has no object group \"Elements\"";
        return nullptr;
    }
    return map;
}

// Levels count from 0 here and from 1 in file names and messages: level 0 reads level_1.tmx.bin.
engine::TMXTiledMap* GameScene::readLevelMap(int level, std::string& fault) {
    if (level < 0) {
        fault = "there is no level " + std::to_string(static_cast<long>(level) + 1);
        return nullptr;
    }
    char name[32];
    std::snprintf(name, sizeof name, "level_%d.tmx.bin", level + 1);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(name)) {
        fault = std::string(name) + ": not found in the content";
        return nullptr;
    }
    const std::string text = VeskoLibrary::CommonUtils::getBinFileContents(name);
    if (text.empty()) {
        // Empty text has two possible causes, so the raw file is read again to tell an empty file
        // from one that could not be decrypted.
        fault = std::string(name) + (files->getDataFromFile(name).empty()
                                         ? ": the file is empty"
                                         : ": not an encrypted level (not whole cipher blocks, or nothing in them)");
        return nullptr;
    }
    engine::TMXTiledMap* map = levelMapFromText(text, fault);
    if (map == nullptr) fault = std::string(name) + ": " + fault;
    return map;
}

// Fills the targets, steps, scores and piece rates from the map. False means that the level names
// no fish colour.
bool GameScene::readProperties(engine::TMXTiledMap* map) {
    std::map<ElementType, double> rates;
    // Starts at 0 because a missing or malformed step count leaves it unchanged.
    int stepCount = 0;
    int prop = 0;
    GameUtils::analyzeTMXProperties(map, &flow.targets, &rates, &stepCount, &flow.scores, &prop);
    flow.initialSteps = stepCount;
    flow.steps = stepCount;
    board.hasPearlTarget = flow.targets.count(BlackPearl) != 0;
    // The level's own prop counts only when withLevelProp is set.
    props.levelProp = props.withLevelProp ? static_cast<PropsType>(prop) : PropsType::None;

    // Must come before the copying below, so the board gets the shared-out rates: with 40, 0 and
    // 0, the last two share the remaining 60.
    GameUtils::shareRates(rates);
    for (const auto& [kind, rate] : rates) {
        if (isFishElement(kind)) board.fishTypes.push_back(kind);
        // Kinds and rates stay parallel, one index for both. A kind that is no fish goes in here
        // but not into fishTypes.
        board.elementTypes.push_back(kind);
        board.elementRates.push_back(rate);
    }
    // Random fish and refills draw from the level's colours.
    return !board.fishTypes.empty();
}

// Sorts the map's objects into per-cell entries, 2 x 2 obstacles and pearl columns. It needs
// board.mapSize to be set beforehand.
void GameScene::readElements(engine::TMXTiledMap* map, std::unordered_map<int, std::vector<Entry>>& cells,
                             std::vector<std::vector<int>>& bigObstacles) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    for (const GameUtils::LevelObject& object : GameUtils::levelObjects(map)) {
        const int col = object.col;
        const int row = object.row;
        // One row below and one above the board pass this test; the checks that follow narrow down
        // what may stand there.
        if (row < -1 || col < 0 || row > height || col >= width) continue;
        const int kind = object.kind;
        if (kind < 0) {
            // A pearl entry column: only in the row above the board.
            if (row == height) board.pearlCreatorColumns.push_back(col);
            continue;
        }
        // Ties the collector to row -1 in both directions: nothing else may lie there, and a
        // collector anywhere else is dropped.
        if (row == -1 ? kind != BlackPearlCollector : kind == BlackPearlCollector) continue;
        if (row == height) continue;

        // Cells count from the bottom left, row by row: at width 9, row 2 and column 3 give 21.
        const int index = col + row * width;
        if (kind == FireStack) {
            // The bottom-left cell of a 2 x 2 block; a block that would reach past
            // the top row or the last column has no cells to stand on.
            if (row + 1 < height && col + 1 < width) {
                // Upper pair first, then the lower: index 21 at width 9 gives 30, 31, 21, 22.
                bigObstacles.push_back({index + width, index + width + 1, index, index + 1});
                askCourse(Entry{FireStack, 0, 0});
            }
            continue;
        }
        Entry entry{kind, object.status, object.group};
        cells[index].push_back(entry);
        askCourse(entry);
    }
}

// Keeps the entry in courseElements if CourseUtils says so for its code. The code is the kind
// times 100, except for ice, which has one code below status 3 and another from 3 up.
void GameScene::askCourse(const Entry& entry) {
    if (entry.kind == Random || entry.kind == SnailWayEnd || entry.kind == ConveyorEnd) return;
    int code = entry.kind * 100;
    if (entry.kind == IceBlock) code = entry.status < 3 ? 1302 : 1305;
    if (CourseUtils::elementNeedCourseAndOver(code)) courseElements.push_back(entry);
}
