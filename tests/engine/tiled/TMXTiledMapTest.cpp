/*
 * Checks that Tiled map documents become TMXTiledMap objects with the right sizes, properties,
 * tiles and objects, and that bad documents give a null map and a message. The tests put their XML
 * together from mapText, kPiecesTileset and tsx, write external tilesets into a temporary folder,
 * and mostly parse through the fixture's load, which leaves the reason for a failure in `error`.
 * The helpers base64, deflated and zerosDeflated pack tile data the way a layer's data element
 * carries it. SetUp has to point the shared FileUtils at the temporary folder before a tileset or
 * map file is looked up by name.
 */
#include <gtest/gtest.h>
#include <mbedtls/base64.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>

#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/tiled/TMXTiledMap.h"
#include "support/SavedFileSettings.h"
#include "support/TempDir.h"

using engine::FileUtils;
using engine::RefPtr;
using engine::TMXTiledMap;
using engine::Value;
using engine::ValueMap;
using testsupport::TempDir;

namespace {

// A map document as the Tiled editor writes it around the given body.
std::string mapText(const std::string& body, const std::string& size = "width=\"3\" height=\"4\"") {
    // `size` holds the width and height attributes as raw text, so a case can put bad values
    // there. The tile size is fixed at 120, which makes the default map 3 * 120 = 360 pixels wide
    // and 4 * 120 = 480 high; the object positions expected further down rest on that 480.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.10\" tiledversion=\"1.10.2\" orientation=\"orthogonal\" renderorder=\"right-down\" " +
           size + " tilewidth=\"120\" tileheight=\"120\" infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"9\">\n" +
           body + "</map>\n";
}

// Covers gids 1 to 3, a tile's gid being firstgid plus its id: id 0 is gid 1 and id 2 is gid 3. Id
// 1 is left out on purpose of the lookups that expect nothing for gid 2.
const char* kPiecesTileset = R"(
 <tileset firstgid="1" name="pieces" tilewidth="120" tileheight="120" tilecount="3" columns="3">
  <image source="pieces.png" width="360" height="120"/>
  <tile id="0"><properties><property name="Type" value="FishRed"/></properties></tile>
  <tile id="2"><properties><property name="Type" value="Channel_1"/><property name="Depth" type="int" value="2"/></properties></tile>
 </tileset>
)";

// Only id 1 carries a Type, so the gid to ask for depends on the map's firstgid: 5 when the set
// starts at 4, 2 when it starts at 1. Types of equal length give files of equal size, which the
// sharing test relies on.
std::string tsx(const std::string& type) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<tileset version=\"1.10\" tiledversion=\"1.10.2\" name=\"obstacles\" tilewidth=\"120\" "
           "tileheight=\"120\" tilecount=\"2\" columns=\"2\">\n"
           " <image source=\"obstacles.png\" width=\"240\" height=\"120\"/>\n"
           " <tile id=\"1\"><properties><property name=\"Type\" value=\"" + type + "\"/></properties></tile>\n"
           "</tileset>\n";
}

// Content and search paths of the file singleton for one test.
class TMXTest : public ::testing::Test {
protected:
    void SetUp() override {
        fu = FileUtils::getInstance();
        // With this root and the search path "data", a file written as data/obstacles.tsx is found
        // under the plain name obstacles.tsx.
        fu->setContentRoot(content.path());
        fu->setSearchPaths({"data"});
        fu->setWritablePath(content.path("writable"));
    }
    void TearDown() override {
        // The pool outlives the test, so it is emptied here, before the fixture's own members are
        // destroyed.
        engine::AutoreleasePool::getInstance().clear();
        fu->setWritablePath("");
    }

    RefPtr<TMXTiledMap> load(const std::string& text, const std::string& folder = "") {
        // Without this, a message left by an earlier load in the same test could satisfy a later
        // check on `error`.
        error.clear();
        return RefPtr<TMXTiledMap>(TMXTiledMap::createWithXML(text, folder, &error));
    }

    FileUtils* fu = nullptr;
    TempDir content;
    // Members are built before SetUp runs, so this one exists before the settings are changed.
    // Being declared after `content`, it is also destroyed before the temporary folder is.
    testsupport::SavedFileSettings saved;
    std::string error;
};

TEST_F(TMXTest, LoadsALevelMapAsTiledWritesIt) {
    content.write("data/obstacles.tsx", tsx("BlackPearlCollector"));
    const std::string text = mapText(std::string(R"(
 <properties>
  <property name="Element" value="FishRed:40,FishGreen,FishBlue"/>
  <property name="Step" type="int" value="25"/>
  <property name="Rate" type="float" value="0.5"/>
  <property name="Hard" type="bool" value="true"/>
  <property name="Colour" type="color" value="#ff00ff00"/>
  <property name="Note">first line
second line</property>
 </properties>)") + kPiecesTileset + R"(
 <tileset firstgid="4" source="obstacles.tsx"/>
 <layer id="1" name="Background" width="3" height="4">
  <data encoding="csv">
1,0,3,
0,0,0,
0,0,0,
2,0,1
</data>
 </layer>
 <objectgroup id="2" name="Elements">
  <object id="1" gid="1" x="0" y="480" width="120" height="120"/>
  <object id="2" gid="2147483651" x="240" y="120" width="120" height="120"/>
  <object id="3" gid="5" x="120" y="600" width="120" height="120"/>
  <object id="4" gid="1" x="120" y="0" width="120" height="120"/>
  <object id="5" name="mouth" type="Portal" x="10" y="20" width="100" height="50" rotation="90">
   <properties>
    <property name="Group" type="int" value="2"/>
    <property name="x" value="not the position"/>
   </properties>
  </object>
  <object id="6" class="Zone" x="0" y="0" width="360" height="480"/>
 </objectgroup>
)");
    auto map = load(text);
    // An ASSERT leaves the test at once, so the lines below never go through a null map.
    ASSERT_TRUE(map) << error;

    EXPECT_EQ(map->getMapSize(), engine::Size(3, 4));
    EXPECT_EQ(map->getTileSize(), engine::Size(120, 120));
    EXPECT_EQ(map->getProperty("Element"), Value("FishRed:40,FishGreen,FishBlue"));
    EXPECT_EQ(map->getProperty("Step"), Value(25));
    EXPECT_EQ(map->getProperty("Rate"), Value(0.5));
    EXPECT_EQ(map->getProperty("Hard"), Value(true));
    // A colour property stays the text it was written as, while int, float and bool properties
    // become typed values.
    EXPECT_EQ(map->getProperty("Colour"), Value("#ff00ff00"));
    EXPECT_EQ(map->getProperty("Note"), Value("first line\nsecond line"));
    EXPECT_TRUE(map->getProperty("Props").isNull());

    ASSERT_EQ(map->getTilesets().size(), 2u);
    EXPECT_EQ(map->getTilesets()[1].source, "obstacles.tsx");
    const auto* layer = map->getLayer("Background");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTileGIDAt(2, 0), 3u);
    // Layer rows count from the top, as in the CSV text: column 0 of row 3 is the 2 that begins
    // the last line. Objects, further down, are measured from the bottom instead.
    EXPECT_EQ(layer->getTileGIDAt(0, 3), 2u);
    // Column 3 is one past the end of a layer three tiles wide and reads as 0, the gid of an empty
    // cell.
    EXPECT_EQ(layer->getTileGIDAt(3, 0), 0u);

    ASSERT_EQ(map->getObjectGroup("Missing"), nullptr);
    auto* group = map->getObjectGroup("Elements");
    ASSERT_NE(group, nullptr);
    const auto& objects = group->getObjects();
    ASSERT_EQ(objects.size(), 6u);

    // Bottom-left origin: a tile object on cell (row r, col c) is at (c*120, r*120).
    struct Expected {
        float x, y;
        std::string type;
    };
    // Tiled measures y downwards and places a tile object by its bottom edge, so the result is 480
    // - y with no height taken off: 480 gives 0, 120 gives 360, 600 gives -120 and 0 gives 480.
    // Positions outside the board are kept, not clamped.
    const Expected tiles[] = {
        {0, 0, "FishRed"},                 // bottom row
        {240, 360, "Channel_1"},           // top row, horizontally flipped tile
        {120, -120, "BlackPearlCollector"},  // row below the board, external tileset
        {120, 480, "FishRed"},             // row above the board
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ValueMap& obj = objects[i].asValueMap();
        EXPECT_FLOAT_EQ(obj.at("x").asFloat(), tiles[i].x);
        EXPECT_FLOAT_EQ(obj.at("y").asFloat(), tiles[i].y);
        Value props = map->getPropertiesForGID(obj.at("gid").asInt());
        EXPECT_EQ(props.asValueMap().at("Type").asString(), tiles[i].type);
    }
    // 2147483651 is 0x80000003, gid 3 with the top bit set. As a signed 32-bit number that is
    // negative, and the cast to uint32_t brings the written value back.
    EXPECT_EQ(static_cast<uint32_t>(objects[1].asValueMap().at("gid").asInt()), 2147483651u)
        << "the object keeps its flip bits";

    const ValueMap& mouth = objects[4].asValueMap();
    EXPECT_EQ(mouth.at("name").asString(), "mouth");
    EXPECT_EQ(mouth.at("type").asString(), "Portal");
    EXPECT_FLOAT_EQ(mouth.at("x").asFloat(), 10);
    // A plain rectangle is placed by its top edge, so its height comes off as well: 480 - 20 - 50
    // = 410. The tile objects above needed no such step.
    EXPECT_FLOAT_EQ(mouth.at("y").asFloat(), 480 - 20 - 50);
    EXPECT_FLOAT_EQ(mouth.at("width").asFloat(), 100);
    EXPECT_FLOAT_EQ(mouth.at("height").asFloat(), 50);
    EXPECT_FLOAT_EQ(mouth.at("rotation").asFloat(), 90);
    // Custom properties sit in the same map as the built-in attributes. Where the names collide
    // the attribute wins: the object also has a custom "x", yet x above is still 10.
    EXPECT_EQ(mouth.at("Group"), Value(2));
    // A shape without a tile has no gid key at all, rather than a gid of 0, so callers can test
    // for the key.
    EXPECT_EQ(mouth.count("gid"), 0u);
    EXPECT_EQ(group->getObject("mouth").at("Group").asInt(), 2);
    // Newer Tiled versions write the object's type as its class.
    EXPECT_EQ(objects[5].asValueMap().at("type").asString(), "Zone");
    EXPECT_FLOAT_EQ(objects[5].asValueMap().at("y").asFloat(), 0) << "a rectangle covering the whole map";

    // The records the level reader takes hold what the maps hold.
    const auto& records = group->getObjectRecords();
    ASSERT_EQ(records.size(), objects.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Both forms must stay equal for all six objects, including the one whose custom "x" is
        // hidden in the map form. A change to how one of them is filled has to be made in the
        // other too.
        EXPECT_EQ(records[i].toValueMap(), objects[i].asValueMap());
    }
    EXPECT_EQ(records[1].gid, 2147483651u);
    EXPECT_FALSE(records[4].hasGid);
    EXPECT_EQ(records[4].properties.at("x"), Value("not the position")) << "the custom property is kept apart";
    // This lookup returns a pointer, null when the tile has no properties, whereas
    // getPropertiesForGID returns a Value that is null in that case. Both ignore the flip bit.
    EXPECT_EQ(map->findPropertiesForGID(3 | 0x80000000u)->at("Depth"), Value(2));
    EXPECT_EQ(map->findPropertiesForGID(2), nullptr);

    EXPECT_EQ(map->getPropertiesForGID(3).asValueMap().at("Depth"), Value(2));
    EXPECT_TRUE(map->getPropertiesForGID(2).isNull()) << "a tile without properties";
    EXPECT_TRUE(map->getPropertiesForGID(0).isNull());
    EXPECT_TRUE(map->getPropertiesForGID(4).isNull()) << "first tile of the external set has none";
}

TEST_F(TMXTest, FlipBitsDoNotChangeTheTile) {
    auto map = load(mapText(kPiecesTileset));
    ASSERT_TRUE(map) << error;
    // The top four bits of a gid are flags in Tiled's format and the rest is the tile number. Each
    // bit is tried alone, then all four together, for example 3 | 0xF0000000 = 0xF0000003, which
    // must still find tile 3.
    const uint32_t flags[] = {0u, 0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u, 0xF0000000u};
    for (uint32_t flag : flags) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(map->getPropertiesForGID(1 | flag).asValueMap().at("Type").asString(), "FishRed");
        EXPECT_EQ(map->getPropertiesForGID(3 | flag).asValueMap().at("Type").asString(), "Channel_1");
    }
}

TEST_F(TMXTest, ExternalTilesetsResolveAgainstTheMapFolderFirst) {
    content.write("levels/obstacles.tsx", tsx("NextToTheMap"));
    content.write("data/obstacles.tsx", tsx("OnTheSearchPath"));
    const std::string text = mapText(R"( <tileset firstgid="1" source="obstacles.tsx"/>
)");
    const std::string mapPath = content.write("levels/level.tmx", text);
    // With firstgid 1, gid 2 is the tile with id 1, the one tsx gives a Type. That Type tells
    // which of the two obstacles.tsx files was read.
    auto typeOf = [](TMXTiledMap* map) { return map->getPropertiesForGID(2).asValueMap().at("Type").asString(); };

    RefPtr<TMXTiledMap> fromFile(TMXTiledMap::create("levels/level.tmx", &error));
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(typeOf(fromFile), "NextToTheMap");

    auto fromFolder = load(text, content.path("levels"));
    ASSERT_TRUE(fromFolder) << error;
    EXPECT_EQ(typeOf(fromFolder), "NextToTheMap");

    // No folder is given here, so only the search path is left to find the tileset, although a
    // file of the same name exists in levels.
    auto fromText = load(text);
    ASSERT_TRUE(fromText) << error;
    EXPECT_EQ(typeOf(fromText), "OnTheSearchPath");
}

// An external tileset is read once while its file stays as it was; a file
// that changes, or one that has only just been written (whose stamp the coarse
// file-system clock may not yet tell apart from the next write), is read again.
TEST_F(TMXTest, ExternalTilesetsAreSharedWhileTheirFileStaysAsItWas) {
    const std::string text = mapText(R"( <tileset firstgid="1" source="obstacles.tsx"/>
)");
    const std::string path = content.write("data/obstacles.tsx", tsx("Alpha"));
    const auto typeOf = [](TMXTiledMap* map) { return map->findPropertiesForGID(2)->at("Type").asString(); };
    // Moves the file's access and modification times into the past, so the test need not wait for
    // a fresh file to grow old. The ASSERT inside returns from the lambda only, not from the test.
    const auto age = [&path](long seconds) {
        const timespec past[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    };

    // Just written: every load reads it, so a rewrite of the same size shows at once.
    auto fresh = load(text);
    ASSERT_TRUE(fresh) << error;
    // "Alpha" and "Bravo" have the same length, so the file size cannot give the change away.
    content.write("data/obstacles.tsx", tsx("Bravo"));
    auto rewritten = load(text);
    ASSERT_TRUE(rewritten) << error;
    EXPECT_EQ(typeOf(fresh), "Alpha");
    EXPECT_EQ(typeOf(rewritten), "Bravo");

    // Sixty seconds old, the file no longer counts as just written, so the two loads that follow
    // can use one reading of it.
    age(60);
    auto first = load(text);
    auto second = load(text);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(first->getTilesets()[0].tileProperties, second->getTilesets()[0].tileProperties) << "shared";
    EXPECT_EQ(typeOf(second), "Bravo");

    content.write("data/obstacles.tsx", tsx("Delta"));
    // The new stamp differs from the earlier one yet is still well in the past. The reload
    // therefore has to come from the changed stamp, not from the file being fresh, and the size is
    // again the same.
    age(30);
    auto changed = load(text);
    ASSERT_TRUE(changed) << error;
    EXPECT_EQ(typeOf(changed), "Delta");
    EXPECT_EQ(typeOf(first), "Bravo") << "a map keeps the tileset it read";
}

std::string base64(const std::string& bytes) {
    size_t len = 0;
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    // A first call without a buffer only sets `len` to the room needed, which includes a closing
    // zero byte. The second call sets it to the characters written without that byte, and the
    // resize drops it: 24 bytes ask for 33 and end as 32.
    mbedtls_base64_encode(nullptr, 0, &len, src, bytes.size());
    std::string out(len, '\0');
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &len, src, bytes.size());
    out.resize(len);
    return out;
}

std::string deflated(const std::string& bytes, int windowBits) {
    z_stream zs{};
    // windowBits picks the wrapper as well as the window: 15 writes a zlib stream, and 31, which
    // is 15 + 16, writes a gzip one.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH below can
    // complete the stream without a loop.
    std::string out(deflateBound(&zs, bytes.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST_F(TMXTest, TileLayerDataInEveryEncodingTiledWrites) {
    const std::vector<uint32_t> gids = {1, 0x80000002u, 3, 0, 0, 0x40000001u};
    // Tiled packs each gid as four bytes, lowest first, so 0x80000002 becomes 02 00 00 80.
    std::string raw;
    for (uint32_t g : gids)
        for (int b = 0; b < 4; ++b) raw.push_back(static_cast<char>((g >> (8 * b)) & 0xFF));
    std::string tiles;
    for (uint32_t g : gids) tiles += "<tile gid=\"" + std::to_string(g) + "\"/>";

    const std::pair<const char*, std::string> datas[] = {
        {"csv", "<data encoding=\"csv\">\n1,2147483650,3,\n0,0,1073741825\n</data>"},
        {"xml", "<data>" + tiles + "</data>"},
        {"base64", "<data encoding=\"base64\">\n   " + base64(raw) + "\n  </data>"},
        {"zlib", "<data encoding=\"base64\" compression=\"zlib\">" + base64(deflated(raw, 15)) + "</data>"},
        {"gzip", "<data encoding=\"base64\" compression=\"gzip\">" + base64(deflated(raw, 31)) + "</data>"},
    };
    for (const auto& [name, data] : datas) {
        SCOPED_TRACE(name);
        // The map is made 3 x 2 like the layer. The base64 case has line breaks and spaces around
        // its text, which the reader has to skip.
        auto map = load(mapText(std::string(kPiecesTileset) + "<layer id=\"1\" name=\"L\" width=\"3\" height=\"2\">" +
                                    data + "</layer>\n",
                                "width=\"3\" height=\"2\""));
        ASSERT_TRUE(map) << error;
        // Compares the whole row-by-row list, so the flip bits must come through too: 2147483650
        // in the CSV is 0x80000002 and 1073741825 is 0x40000001.
        EXPECT_EQ(map->getLayer("L")->gids, gids);
    }
}

// zlib data of `size` zero bytes, made a piece at a time so that the test
// itself never holds them.
std::string zerosDeflated(std::size_t size) {
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[65536];
    for (std::size_t fed = 0; fed < size;) {
        const std::size_t piece = std::min(zeros.size(), size - fed);
        // Counted before deflate runs, so that `fed == size` already holds for the last piece and
        // Z_FINISH closes the stream. For 4,000,000 bytes that means three pieces of 1,048,576 and
        // a last one of 854,272.
        fed += piece;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        zs.avail_in = static_cast<uInt>(piece);
        // A completely filled buffer may mean that more output is waiting, so the loop goes on
        // until deflate leaves room over. By then the piece is used up and next_in can be set
        // again.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, fed == size ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes and is the highest value the process has reached so far; it
    // does not fall when memory is freed.
    return usage.ru_maxrss;
}

TEST_F(TMXTest, CompressedDataUnpacksOnlyAsFarAsTheLayerNeeds) {
    // 256 MiB of zeros in 256 KiB, for a layer of 3 x 4 tiles (48 bytes).
    const std::string bomb = base64(zerosDeflated(std::size_t(256) << 20));
    const std::string layer = "<layer id=\"1\" name=\"L\" width=\"3\" height=\"4\"><data encoding=\"base64\" "
                              "compression=\"zlib\">" + bomb + "</data></layer>";
    // Read after the packed data and the layer text are built, so that their memory is not counted
    // against the load. The limit of 32 * 1024 kilobytes is an eighth of the 256 MiB that full
    // unpacking would take.
    const long before = peakKilobytes();
    EXPECT_FALSE(load(mapText(layer)));
    EXPECT_LT(peakKilobytes() - before, 32 * 1024) << "kilobytes more at the peak";
    EXPECT_NE(error.find("more than the 3 x 4 tiles of the layer"), std::string::npos) << error;

    // Nor can layers ask for more than the map has, alone or together.
    const std::string wide = "<layer id=\"1\" name=\"L\" width=\"4\" height=\"4\"><data encoding=\"csv\">0</data></layer>";
    EXPECT_FALSE(load(mapText(wide)));
    EXPECT_NE(error.find("bad layer size 4 x 4 (the map is 3 x 4)"), std::string::npos) << error;
    std::string layers;
    // 4,000,000 bytes are exactly the 1000 * 1000 tiles of one layer at four bytes each, so no
    // layer is wrong by itself. Four of them make 4,000,000 tiles and stay under 4,194,304; the
    // fifth brings the sum to 5,000,000.
    const std::string full = base64(zerosDeflated(4'000'000));
    for (int i = 0; i < 5; ++i)
        layers += "<layer id=\"1\" name=\"L\" width=\"1000\" height=\"1000\"><data encoding=\"base64\" "
                  "compression=\"zlib\">" + full + "</data></layer>";
    EXPECT_FALSE(load(mapText(layers, "width=\"1000\" height=\"1000\"")));
    EXPECT_NE(error.find("the layers hold more than 4194304 tiles"), std::string::npos) << error;
    // There is no layer here, so the map must be refused for its stated size alone.
    EXPECT_FALSE(load(mapText("", "width=\"100000\" height=\"100000\"")));
    EXPECT_NE(error.find("bad map size 100000 x 100000"), std::string::npos) << error;
}

TEST_F(TMXTest, BrokenMapsGiveNothingAndSayWhy) {
    content.write("data/broken.tsx", "<tileset name=\"x\"><tile id=\"0\">");
    content.write("data/badid.tsx", "<tileset name=\"b\" tilewidth=\"120\" tileheight=\"120\"><tile id=\"zero\"/></tileset>");
    // Left open on purpose: the cases add the tile list and the closing tags. The layer needs 3 *
    // 4 = 12 entries, so "1,2,3" fails on the count, while the list with 'x' has all twelve and
    // fails on the value.
    const std::string layer3x4 = "<layer id=\"1\" name=\"L\" width=\"3\" height=\"4\"><data encoding=\"csv\">";
    // Each pair is a document and a piece of text its error must contain, mostly the offending
    // value, attribute or file name. A new case should name something that only its own failure
    // would mention.
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty"},
        {"<map width=\"3\"", "XML"},
        {"<?xml version=\"1.0\"?><tileset/>", "<map>"},
        {"<map height=\"4\" tilewidth=\"120\" tileheight=\"120\"/>", "width"},
        {mapText("", "width=\"three\" height=\"4\""), "three"},
        {mapText("", "width=\"3\" height=\"-4\""), "map size"},
        {"<map width=\"3\" height=\"4\" tilewidth=\"120\" tileheight=\"120\" infinite=\"1\"/>", "infinite"},
        {"<map width=\"3\" height=\"4\" tilewidth=\"0\" tileheight=\"120\"/>", "tile size"},
        {mapText("<tileset firstgid=\"1\" source=\"nowhere.tsx\"/>"), "nowhere.tsx"},
        {mapText("<tileset firstgid=\"1\" source=\"broken.tsx\"/>"), "broken.tsx"},
        {mapText("<tileset firstgid=\"1\" source=\"badid.tsx\"/>"), "'zero' for 'id' in 'badid.tsx'"},
        {mapText("<tileset firstgid=\"x1\" name=\"t\"/>"), "firstgid"},
        {mapText("<properties><property name=\"Step\" type=\"int\" value=\"25 moves\"/></properties>"), "25 moves"},
        {mapText("<properties><property name=\"On\" type=\"bool\" value=\"maybe\"/></properties>"), "maybe"},
        {mapText("<objectgroup name=\"Elements\"><object id=\"1\" gid=\"1\" x=\"12a\" y=\"0\"/></objectgroup>"),
         "12a"},
        {mapText("<objectgroup name=\"Elements\"><object id=\"1\" template=\"fish.tx\" x=\"0\" y=\"0\"/>"
                 "</objectgroup>"),
         "template"},
        {mapText(layer3x4 + "1,2,3</data></layer>"), "3 tiles"},
        {mapText(layer3x4 + "1,2,x,4,5,6,7,8,9,10,11,12</data></layer>"), "'x'"},
        {mapText("<layer id=\"1\" name=\"L\" width=\"1\" height=\"1\"><data encoding=\"base64\" "
                 "compression=\"zlib\">AAAA</data></layer>"),
         "zlib"},
        {mapText("<layer id=\"1\" name=\"L\" width=\"1\" height=\"1\"><data encoding=\"base64\" "
                 "compression=\"zstd\">AAAA</data></layer>"),
         "zstd"},
    };
    for (const auto& [text, because] : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(load(text));
        EXPECT_NE(error.find(because), std::string::npos) << error;
    }

    // Calls create directly, so `error` is not cleared first and may still hold the last case's
    // message. That one does not contain "none.tmx", so the check below cannot pass on old text.
    RefPtr<TMXTiledMap> missing(TMXTiledMap::create("levels/none.tmx", &error));
    EXPECT_FALSE(missing);
    EXPECT_NE(error.find("none.tmx"), std::string::npos) << error;
    // The error pointer is optional, so the failure path must cope without one. The map has no
    // width, which makes it fail.
    EXPECT_FALSE(TMXTiledMap::createWithXML("<map/>")) << "no message asked for";
}

}  // namespace
