// The level map's properties, the scene's random seed, and level files that
// cannot be played.
#include <limits>

#include "board/GameUtils.h"
#include "board/setup/BoardTestUtil.h"
#include "engine/platform/Seams.h"
#include "engine/tiled/TMXTiledMap.h"

using namespace board_test;

namespace {

// Builds a one-cell map and sends it through its XML text, so the properties are read back as they
// would be from a file. The assignment replaces the whole property set: a map made here has just
// the properties passed in.
engine::TMXTiledMap* mapWith(const std::map<std::string, std::string>& properties) {
    LevelMap map;
    map.properties = properties;
    map.grid = {"FishRed"};
    return engine::TMXTiledMap::createWithXML(map.toTmx());
}

}  // namespace

TEST(LevelProperties, TargetsStepsAndScores) {
    Sandbox sandbox;
    // Of the six target entries three survive. The space before Jellyfish is tolerated, while an
    // unknown name, a kind without a count and a count that is no number are each dropped without
    // spoiling their neighbours.
    engine::TMXTiledMap* map = mapWith({{"Target", "FishRed:20, Jellyfish:5,Unknown:3,FishBlue,IceBlock:x,Hedgehog:7"},
                                        {"Step", "25"},
                                        {"Score", "13000,20800,x,28600"}});
    ASSERT_NE(map, nullptr);
    std::map<ElementType, TargetAndRealized> targets;
    // -1 is not a value the map holds, so an output that was left untouched would show.
    int steps = -1;
    std::vector<int> scores;
    GameUtils::analyzeTMXProperties(map, &targets, nullptr, &steps, &scores, nullptr);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets.at(FishRed).required, 20);
    EXPECT_EQ(targets.at(Jellyfish).required, 5);
    EXPECT_EQ(targets.at(Hedgehog).required, 7);
    for (const auto& [kind, target] : targets) EXPECT_EQ(target.realized, 0);
    EXPECT_EQ(steps, 25);
    // The entry that is no number is skipped and the later one moves up, so 28600 ends as the
    // third score rather than the fourth.
    EXPECT_EQ(scores, (std::vector<int>{13000, 20800, 28600}));

    // An output left out leaves its property unread.
    int onlySteps = -1;
    GameUtils::analyzeTMXProperties(map, nullptr, nullptr, &onlySteps, nullptr, nullptr);
    EXPECT_EQ(onlySteps, 25);
}

// A word that differs by case, a space, a missing letter or a prefix gives 0. That is stricter
// than the target list, where a leading space is accepted.
TEST(LevelProperties, PropsWordMustMatchExactly) {
    Sandbox sandbox;
    const struct {
        const char* word;
        int prop;
    } cases[] = {
        {"Hammer", 55},      {"Defibrillator", 51}, {"Weeder", 62}, {"Somnifacient", 58}, {"hammer", 0},
        {"Hammer ", 0},      {" Hammer", 0},        {"Hamme", 0},   {"PropsHammer", 0},   {"Anchor", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 proves that 0 is written for an unmatched word and not merely left
        // over.
        int prop = -1;
        GameUtils::analyzeTMXProperties(mapWith({{"Props", c.word}}), nullptr, nullptr, nullptr, nullptr, &prop);
        EXPECT_EQ(prop, c.prop) << "\"" << c.word << "\"";
    }
}

// Rates are percentages. Those given are kept, and the rest of 100 is split evenly among the kinds
// without one: 40 for red leaves 60, so 30 each for two others. The lists come out in the order of
// the kinds, not of the text.
TEST(LevelProperties, RatesShareWhatTheGivenRatesLeave) {
    const struct {
        const char* element;
        std::vector<ElementType> types;
        std::vector<double> rates;
        std::vector<ElementType> fish;
    } cases[] = {
        {"FishRed:40,FishGreen,FishBlue", {FishRed, FishGreen, FishBlue}, {40, 30, 30}, {FishRed, FishGreen, FishBlue}},
        {"FishGreen,FishRed", {FishRed, FishGreen}, {50, 50}, {FishRed, FishGreen}},
        {"Numismatics:20,FishBlue:0,CoralSeed:10,FishRed:-5,SadFish:5",
         {FishRed, FishBlue, SadFish, CoralSeed, Numismatics},
         {32.5, 32.5, 5, 10, 20},
         {FishRed, FishBlue}},
        {"FishRed:12.5,Shark:50,Hedgehog_0", {FishRed, Hedgehog}, {12.5, 87.5}, {FishRed}},
    };
    // In the third case 20 + 10 + 5 is given and the remaining 65 is split into 32.5 each for blue
    // and red, since a rate of zero or below counts as none. In the fourth the shark is dropped
    // along with its 50, so Hedgehog_0 gets 100 - 12.5 = 87.5.
    for (const auto& c : cases) {
        Sandbox sandbox;
        LevelMap map = basicMap({"FishRed FishRed"}, c.element);
        GameScene* scene = load(sandbox, map);
        ASSERT_NE(scene, nullptr) << c.element;
        EXPECT_EQ(scene->board.elementTypes, c.types) << c.element;
        // The rates can be compared exactly, since halves have no rounding error in a double.
        EXPECT_EQ(scene->board.elementRates, c.rates) << c.element;
        // fishTypes holds the plain colours alone: SadFish has a rate in the third case but is not
        // in this list.
        EXPECT_EQ(scene->board.fishTypes, c.fish) << c.element;
    }
}

TEST(LevelProperties, SceneTakesMovesTargetsAndTheLevelProp) {
    Sandbox sandbox;
    LevelMap map = basicMap({"FishRed FishGreen"});
    map.properties["Props"] = "Torch";
    map.properties["Step"] = "31";
    // The same map is loaded twice, so the flag alone decides whether its prop counts. Without it
    // levelProp stays 0 although the map still names Torch.
    for (bool withProp : {true, false}) {
        GameScene* scene = load(sandbox, map, withProp);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->flow.steps, 31);
        EXPECT_EQ(scene->flow.initialSteps, 31);
        EXPECT_EQ(scene->props.withLevelProp, withProp);
        EXPECT_EQ(scene->props.levelProp, withProp ? 54 : 0);
        EXPECT_EQ(scene->flow.targets.size(), 1u);
        EXPECT_FALSE(scene->flow.levelEnded);
        EXPECT_EQ(scene->board.level, 0);
    }
}

TEST(LevelProperties, TargetIcons) {
    const std::map<ElementType, std::string> icons = {
        {FishRed, "target-r.png"},        {FishGreen, "target-g.png"},      {FishBlue, "target-b.png"},
        {FishYellow, "target-y.png"},     {FishPurple, "target-w.png"},     {FishWhite, "target-p.png"},
        {Hedgehog, "target-puffer.png"},  {Shark, "target-shark.png"},      {IceBlock, "target-ice.png"},
        {HermitCrab, "target-crab.png"},  {ElectricEel, "target-eel.png"},  {TortoiseEgg, "target-turtle.png"},
        {Numismatics, "target-money.png"}, {Snail, "target-conch.png"},     {BlackPearl, "target-black.png"},
        {Venom, "target-venom.png"},      {Jellyfish, "target-jellyfish.png"},
    };
    // Walks through the kinds instead of the table, so a kind missing from the table must give an
    // empty name. Giving such a kind an icon means adding it here as well.
    for (int kind = 0; kind <= ButterflyCatcher; ++kind) {
        auto found = icons.find(static_cast<ElementType>(kind));
        EXPECT_EQ(GameUtils::targetSpriteFrameName(static_cast<ElementType>(kind)),
                  found == icons.end() ? std::string() : found->second)
            << "kind " << kind;
    }
}

// The engine takes its seed modulo 2147483647 and turns a result of 0 into 1, since it would
// otherwise yield nothing but zeros. So 0 and 2147483647 both give 1, 2147483648 leaves 1, and
// 4000000000 leaves 4000000000 - 2147483647 = 1852516353.
TEST(LevelProperties, RandomEngineSeededFromTheDevice) {
    const struct {
        uint32_t device;
        uint32_t seed;
    } cases[] = {
        {0, 1}, {2147483647u, 1}, {2147483648u, 1}, {123456789u, 123456789u}, {4000000000u, 1852516353u},
    };
    for (const auto& c : cases) {
        Sandbox sandbox;
        // Must come before load, because the scene seeds its engine while it is being set up.
        engine::seams::setRandomDevice([&c] { return c.device; });
        // No random fish, so the set-up draws nothing from the engine.
        GameScene* scene = load(sandbox, basicMap({"FishRed FishGreen"}));
        ASSERT_NE(scene, nullptr);
        // Built from the reduced seed, so the first number drawn shows both that the seed is right
        // and that nothing was drawn before.
        std::minstd_rand expected(c.seed);
        EXPECT_EQ(scene->board.random(), expected()) << "device value " << c.device;
        // The function refers to the loop's case, so it is taken out before that case goes out of
        // scope.
        engine::seams::setRandomDevice({});
    }
}

TEST(LevelProperties, FewerThanThreeColoursAreAFaultOnlyOnABoardThatCanBeRefilled) {
    Sandbox sandbox;
    // What matters is whether the top row lets new fish in. Holes and a portal exit do not, so two
    // colours or even one are accepted there; one open top cell or an obstacle standing in that
    // row brings the limit of three back. Having no colour at all is a fault either way.
    const struct {
        const char* what;
        std::vector<std::string> grid;  // top row first
        const char* element;
        const char* fault;  // empty: the level can be played
    } cases[] = {
        {"two colours, refilled", {"FishRed FishGreen", "FishGreen FishRed"}, "FishRed,FishGreen", "names 2 fish colours"},
        {"three colours, refilled", {"FishRed FishGreen"}, "FishRed,FishGreen,FishBlue", ""},
        {"two colours, top row all holes", {". .", "FishRed FishGreen"}, "FishRed,FishGreen", ""},
        {"one colour, top row all holes", {". . .", "FishRed * FishRed"}, "FishRed", ""},
        {"no colour, top row all holes", {". .", "Shell Shell"}, "Numismatics", "names no fish colour"},
        {"two colours, top row only a portal exit", {"Channel_Out:1+FishRed .", "FishGreen Channel_In:1+FishRed"},
         "FishRed,FishGreen", ""},
        {"two colours, a portal exit beside an open top cell",
         {"Channel_Out:1+FishRed FishGreen", "FishGreen Channel_In:1+FishRed"}, "FishRed,FishGreen",
         "names 2 fish colours"},
        {"two colours, a 2 x 2 obstacle reaching into the top row",
         {". . .", "FireStack . FishRed", "FishGreen FishRed FishGreen"}, "FishRed,FishGreen", "names 2 fish colours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(basicMap(c.grid, c.element).toTmx());
        ASSERT_NE(map, nullptr);
        // Asks for the fault from the map alone, without building a scene. Where there is none,
        // the same grid must also load as a scene, so the two ways of judging a level agree.
        const std::string fault = GameUtils::settleFault(map);
        if (*c.fault == '\0') {
            EXPECT_EQ(fault, "");
            EXPECT_NE(load(sandbox, basicMap(c.grid, c.element)), nullptr) << GameScene::setUpFault();
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        }
    }
}

TEST(LevelProperties, LevelsThatCannotBePlayedGiveNoSceneAndSayWhy) {
    Sandbox sandbox;
    // Level indexes start at 0 and file numbers at 1, so index 9998 looks for level_9999.
    EXPECT_EQ(GameScene::create(9998, false), nullptr) << "missing file";
    EXPECT_EQ(GameScene::setUpFault(), "level_9999.tmx.bin: not found in the content");
    EXPECT_EQ(GameScene::create(-1, false), nullptr);

    const std::string good = basicMap({"FishRed FishGreen"}).toTmx();
    const std::string row24 = "FishRed FishGreen FishBlue FishRed FishGreen FishBlue FishRed FishGreen FishBlue FishRed "
                              "FishGreen FishBlue FishRed FishGreen FishBlue FishRed FishGreen FishBlue FishRed "
                              "FishGreen FishBlue FishRed FishGreen FishBlue";
    std::string badGid = good;
    // Six characters lead up to the value, so the x lands in front of the first gid's digits and
    // turns 2 into x2.
    badGid.replace(badGid.find(" gid=\"") + 6, 0, "x");
    std::string otherTileset = good;
    otherTileset.replace(otherTileset.find("<tileset "), 0, "<tileset firstgid=\"900\" source=\"nowhere/extra.tsx\"/>\n ");
    const struct {
        const char* what;
        std::string text;
        std::string fault;
    } texts[] = {
        {"not a map", "just some words", "line 1: the map is not well-formed XML (XML_ERROR_PARSING_TEXT)"},
        {"cut short", good.substr(0, good.size() / 2), "the map is not well-formed XML"},
        {"no fish colour", basicMap({"FishRed"}, "Numismatics:50,CoralSeed").toTmx(), "names no fish colour"},
        {"no element property", [] {
             // A map with no Element property at all ends in the same fault as one that names no
             // fish in it.
             LevelMap map = basicMap({"FishRed"});
             map.properties.erase("Element");
             return map.toTmx();
         }(), "names no fish colour"},
        {"no object group", "<?xml version=\"1.0\"?><map orientation=\"orthogonal\" width=\"2\" height=\"2\" "
                            "tilewidth=\"120\" tileheight=\"120\"><properties><property name=\"Element\" "
                            "value=\"FishRed\"/></properties></map>", "no object group \"Elements\""},
        {"no cells", basicMap({""}).toTmx(), "bad map size 0 x 1"},
        {"a gid that is no number", badGid, "<object> (line 79): bad number 'x2' for 'gid'"},
        {"a tileset file missing", otherTileset, "tileset file 'nowhere/extra.tsx' not found"},
        {"a board of 25 x 24", basicMap(std::vector<std::string>(24, row24 + " FishRed")).toTmx(),
         "the board is 25 x 24 cells; a board has at most 24 x 24"},
    };
    for (const auto& t : texts) {
        sandbox.installText(1, t.text);
        EXPECT_EQ(GameScene::create(0, false), nullptr) << t.what;
        EXPECT_NE(GameScene::setUpFault().find(t.fault), std::string::npos) << t.what << ": " << GameScene::setUpFault();
        // Searching backwards from position 0 finds the prefix only at the very start. Faults from
        // reading the file begin with its name; the one about fish colours does not, so npos is
        // expected for it.
        EXPECT_EQ(GameScene::setUpFault().rfind("level_1.tmx.bin: ", 0), t.fault == "names no fish colour" ? std::string::npos : 0u)
            << GameScene::setUpFault();
    }
    // Seventeen bytes cannot be split into whole blocks, so the file is turned down before any map
    // text is looked at.
    sandbox.installRaw(1, "seventeen bytes!!");
    EXPECT_EQ(GameScene::create(0, false), nullptr) << "not whole cipher blocks";
    EXPECT_NE(GameScene::setUpFault().find("not an encrypted level"), std::string::npos);
    sandbox.installRaw(1, "");
    EXPECT_EQ(GameScene::create(0, false), nullptr);
    EXPECT_EQ(GameScene::setUpFault(), "level_1.tmx.bin: the file is empty");

    // 24 x 24 is still allowed, one column fewer than the board refused above. The load must also
    // clear the fault left by the empty file.
    sandbox.installText(1, basicMap(std::vector<std::string>(24, row24)).toTmx());
    EXPECT_NE(GameScene::create(0, false), nullptr) << "the largest board";
    EXPECT_EQ(GameScene::setUpFault(), "");
}
