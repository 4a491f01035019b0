// The shipped level files as the game reads them: decrypted from data/level_N.tmx.bin and parsed by the
// tiled-map loader, which finds the shared tileset beside them. Needs the content built (plain build).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/Ref.h"
#include "engine/tiled/TMXTiledMap.h"
#include "services/CommonUtils.h"
#include "support/TempDir.h"

using engine::RefPtr;
using engine::TMXTiledMap;
using engine::Value;
using engine::ValueMap;
using testsupport::readFile;

namespace {

constexpr int kLevelCount = 616;

std::string stringOf(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second.asString();
}

}  // namespace

TEST(LevelFiles, EveryLevelDecryptsToItsMapAndLoadsOnTheBoardGrid) {
    const std::string data = std::string(PEBBLIX_CONTENT_OUT) + "/data";
    const std::string sources = std::string(PEBBLIX_SOURCE_DIR) + "/content/levels";
    for (int n = 1; n <= kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const std::string text =
            VeskoLibrary::CommonUtils::getBinFileContents(data + "/level_" + std::to_string(n) + ".tmx.bin");
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text, readFile(sources + "/level_" + std::to_string(n) + ".tmx"));

        std::string error;
        RefPtr<TMXTiledMap> map(TMXTiledMap::createWithXML(text, data, &error));
        ASSERT_TRUE(map) << error;
        EXPECT_GT(map->getProperty("Step").asInt(), 0);
        EXPECT_FALSE(map->getProperty("Element").asString().empty());
        EXPECT_FALSE(map->getProperty("Target").asString().empty());

        const engine::TMXObjectGroup* group = map->getObjectGroup("Elements");
        ASSERT_NE(group, nullptr);
        const int width = static_cast<int>(map->getMapSize().width);
        const int height = static_cast<int>(map->getMapSize().height);
        const float tileW = map->getTileSize().width;
        const float tileH = map->getTileSize().height;
        ASSERT_FALSE(group->getObjects().empty());
        for (const Value& value : group->getObjects()) {
            const ValueMap& object = value.asValueMap();
            const std::string type =
                stringOf(map->getPropertiesForGID(static_cast<uint32_t>(object.at("gid").asInt())).asValueMap(),
                         "Type");
            ASSERT_FALSE(type.empty()) << "object " << stringOf(object, "id");
            // The loader delivers the bottom-left corner with the origin at the map's bottom-left, so a
            // cell's object sits at whole multiples of the tile size: row -1 and row `height` are the
            // collector and entry rows of black pearls.
            const float col = object.at("x").asFloat() / tileW;
            const float row = object.at("y").asFloat() / tileH;
            ASSERT_EQ(col, std::round(col)) << type;
            ASSERT_EQ(row, std::round(row)) << type;
            ASSERT_TRUE(col >= 0 && col < width) << type;
            if (row == height) {
                EXPECT_EQ(type, "BlackPearlCreator");
            } else if (row == -1) {
                EXPECT_EQ(type, "BlackPearlCollector");
            } else {
                ASSERT_TRUE(row >= 0 && row < height) << type;
                EXPECT_NE(type, "BlackPearlCreator");
                EXPECT_NE(type, "BlackPearlCollector");
            }
        }
        engine::AutoreleasePool::getInstance().clear();
    }
}
