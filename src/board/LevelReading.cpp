// Reading a level: the encrypted map file, its properties, and the objects of
// the "Elements" group turned into per-cell entries.
#include <cmath>
#include <cstdio>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/scene/Director.h"
#include "engine/tiled/TMXTiledMap.h"
#include "player/CourseUtils.h"
#include "services/CommonUtils.h"

bool GameScene::readLevelFile(engine::TMXTiledMap*& map) {
    map = nullptr;
    if (level < 0) return false;
    char name[32];
    std::snprintf(name, sizeof name, "level_%d.tmx.bin", level + 1);
    const std::string text = VeskoLibrary::CommonUtils::getBinFileContents(name);
    if (text.empty()) return false;
    map = engine::TMXTiledMap::createWithXML(text, "");
    if (map == nullptr) return false;
    const engine::Size size = map->getMapSize();
    const engine::Size tile = map->getTileSize();
    // A board needs cells, a tile size to place objects with, and its object group.
    return size.width >= 1 && size.height >= 1 && size.width * size.height <= 1e6f && tile.width > 0 &&
           tile.height > 0 && map->getObjectGroup("Elements") != nullptr;
}

bool GameScene::readProperties(engine::TMXTiledMap* map) {
    std::map<ElementType, double> rates;
    int stepCount = 0;
    int prop = 0;
    GameUtils::analyzeTMXProperties(map, &targets, &rates, &stepCount, &scores, &prop);
    initialSteps = stepCount;
    steps = stepCount;
    hasPearlTarget = targets.count(BlackPearl) != 0;
    levelProp = withLevelProp ? static_cast<PropsType>(prop) : PropsType::None;

    // Rates of 0 or less share what the given rates leave of 100.
    double given = 0;
    int sharing = 0;
    for (const auto& [kind, rate] : rates) {
        if (rate > 0) {
            given += rate;
        } else {
            ++sharing;
        }
    }
    for (auto& [kind, rate] : rates) {
        if (rate <= 0) rate = (100.0 - given) / sharing;
    }
    for (const auto& [kind, rate] : rates) {
        if (isFishElement(kind)) fishTypes.push_back(kind);
        elementTypes.push_back(kind);
        elementRates.push_back(rate);
    }
    // Random fish and refills draw from the level's colours.
    return !fishTypes.empty();
}

void GameScene::readElements(engine::TMXTiledMap* map, std::unordered_map<int, std::vector<Entry>>& cells,
                             std::vector<std::vector<int>>& bigObstacles) {
    const int width = static_cast<int>(mapSize.width);
    const int height = static_cast<int>(mapSize.height);
    const float scale = engine::Director::getInstance()->getContentScaleFactor();
    const engine::Size tile = map->getTileSize();
    for (const engine::Value& object : map->getObjectGroup("Elements")->getObjects()) {
        const engine::ValueMap& fields = object.asValueMap();
        const auto field = [&fields](const char* key) {
            auto found = fields.find(key);
            return found == fields.end() ? engine::Value() : found->second;
        };
        const double colExact = field("x").asDouble() * scale / tile.width;
        const double rowExact = field("y").asDouble() * scale / tile.height;
        if (!std::isfinite(colExact) || !std::isfinite(rowExact) || std::fabs(colExact) > 1e7 ||
            std::fabs(rowExact) > 1e7) {
            continue;
        }
        const int col = static_cast<int>(std::lround(colExact));
        const int row = static_cast<int>(std::lround(rowExact));
        if (row < -1 || col < 0 || row > height || col >= width) continue;

        const uint32_t gid = static_cast<uint32_t>(field("gid").asInt());
        const engine::Value tileProps = map->getPropertiesForGID(gid);
        const auto& props = tileProps.asValueMap();
        auto typeName = props.find("Type");
        int kind = 0;
        int status = 0;
        if (typeName == props.end() || !GameUtils::elementFromTypeName(typeName->second.asString(), kind, status)) {
            continue;
        }
        if (kind < 0) {
            // A pearl entry column: only in the row above the board.
            if (row == height) pearlCreatorColumns.push_back(col);
            continue;
        }
        if (row == -1 ? kind != BlackPearlCollector : kind == BlackPearlCollector) continue;
        if (row == height) continue;

        const int index = col + row * width;
        if (kind == FireStack) {
            // The bottom-left cell of a 2 x 2 block; a block that would reach past
            // the top row or the last column has no cells to stand on.
            if (row + 1 < height && col + 1 < width) {
                bigObstacles.push_back({index + width, index + width + 1, index, index + 1});
                askCourse(Entry{FireStack, 0, 0});
            }
            continue;
        }
        Entry entry{kind, status, 0};
        if (kind == Channel) entry.group = field("Group").asInt();
        cells[index].push_back(entry);
        askCourse(entry);
    }
}

void GameScene::askCourse(const Entry& entry) {
    if (entry.kind == Random || entry.kind == SnailWayEnd || entry.kind == ConveyorEnd) return;
    int code = entry.kind * 100;
    if (entry.kind == IceBlock) code = entry.status < 3 ? 1302 : 1305;
    if (CourseUtils::elementNeedCourseAndOver(code)) courseElements.push_back(entry);
}
