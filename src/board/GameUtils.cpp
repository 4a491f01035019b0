/*
 * Turns the text properties and object layer of a tile map into level data: target counts, spawn
 * rates, steps, scores, a prop number and the elements placed on the board. Static lookup tables
 * translate map words into element kinds, and small parsing helpers cut property text into trimmed
 * items and strict numbers. analyzeTMXProperties reads the map-wide properties, while levelObjects
 * reads the placed objects and canBeRefilled examines their top row. settleFault combines these
 * paths: it reads the rates, fills in the missing ones through shareRates, and returns a readable
 * reason why the level cannot settle, or an empty string.
 */
#include "board/GameUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/scene/Director.h"
#include "engine/tiled/TMXTiledMap.h"

namespace {

struct TypeMeaning {
    // Held as int rather than ElementType because one table entry carries -1, a kind that
    // canBeRefilled skips.
    int kind;
    // Tells variants of one kind apart: a stage, a direction (0 up, 1 right, 2 down, 3 left) or a
    // state such as door closed 0 and open 1.
    int status;
};

// Kind and status placed by each tile "Type" string.
const std::unordered_map<std::string_view, TypeMeaning>& typeMeanings() {
    // Keys match exactly, including case and suffix. Ice counts backwards, so "IceBlock_5" has
    // status 0 and "IceBlock_0" status 5. Several names may share a kind: "Dolphin" becomes a
    // FireStack, and "SnailWayBegin" is a SnailWayEnd with status 0. The views point at string
    // literals, which live as long as the program, so the static table can keep them.
    static const std::unordered_map<std::string_view, TypeMeaning> table = {
        {"Random", {Random, 0}},
        {"FishRed", {FishRed, 0}},
        {"FishGreen", {FishGreen, 0}},
        {"FishBlue", {FishBlue, 0}},
        {"FishYellow", {FishYellow, 0}},
        {"FishPurple", {FishPurple, 0}},
        {"FishWhite", {FishWhite, 0}},
        {"SadFish", {SadFish, 0}},
        {"ColorfulFish", {ColorfulFish, 0}},
        {"Hedgehog_0", {Hedgehog, 0}},
        {"Hedgehog_1", {Hedgehog, 1}},
        {"Hedgehog_2", {Hedgehog, 2}},
        {"Shark", {Shark, 0}},
        {"IceBlock_5", {IceBlock, 0}},
        {"IceBlock_4", {IceBlock, 1}},
        {"IceBlock_3", {IceBlock, 2}},
        {"IceBlock_2", {IceBlock, 3}},
        {"IceBlock_1", {IceBlock, 4}},
        {"IceBlock_0", {IceBlock, 5}},
        {"SnowBlock", {SnowBlock, 0}},
        {"HermitCrab_0", {HermitCrab, 0}},
        {"HermitCrab_1", {HermitCrab, 1}},
        {"HermitCrab_2", {HermitCrab, 2}},
        {"ElectricEel", {ElectricEel, 0}},
        {"ElectricEelHouse", {ElectricEelHouse, 0}},
        {"Shell", {Shell, 0}},
        {"CoralSeed", {CoralSeed, 0}},
        {"Coral", {Coral, 0}},
        {"TortoiseEgg_0", {TortoiseEgg, 0}},
        {"TortoiseEgg_1", {TortoiseEgg, 1}},
        {"Numismatics", {Numismatics, 0}},
        {"Snail", {Snail, 0}},
        {"SnailWay", {SnailWay, 0}},
        {"SnailWayBegin", {SnailWayEnd, 0}},
        {"SnailWayEnd", {SnailWayEnd, 1}},
        {"SeaGrass", {SeaGrass, 0}},
        {"SeaGrassStackUp", {SeaGrassStack, 0}},
        {"SeaGrassStackRight", {SeaGrassStack, 1}},
        {"SeaGrassStackDown", {SeaGrassStack, 2}},
        {"SeaGrassStackLeft", {SeaGrassStack, 3}},
        {"FireStack", {FireStack, 0}},
        {"Dolphin", {FireStack, 0}},
        {"Butterfly", {Butterfly, 0}},
        {"BlackPearl", {BlackPearl, 0}},
        {"BlackPearlCollector", {BlackPearlCollector, 0}},
        {"BlackPearlCreator", {-1, 0}},
        {"Venom", {Venom, 0}},
        {"Octopus", {Octopus, 0}},
        {"Conveyor_Up", {Conveyor, 0}},
        {"Conveyor_Right", {Conveyor, 1}},
        {"Conveyor_Down", {Conveyor, 2}},
        {"Conveyor_Left", {Conveyor, 3}},
        {"ConveyorEnd_Up", {ConveyorEnd, 0}},
        {"ConveyorEnd_Right", {ConveyorEnd, 1}},
        {"ConveyorEnd_Down", {ConveyorEnd, 2}},
        {"ConveyorEnd_Left", {ConveyorEnd, 3}},
        {"Channel_In", {Channel, 0}},
        {"Channel_Out", {Channel, 1}},
        {"DoorClose", {Door, 0}},
        {"DoorOpen", {Door, 1}},
        {"Jellyfish", {Jellyfish, 0}},
        {"JellyfishPink", {JellyfishPink, 0}},
        {"JellyfishColor", {JellyfishColor, 0}},
        {"Line_Top", {Line, 0}},
        {"Line_Right", {Line, 1}},
        {"Line_Bottom", {Line, 2}},
        {"Line_Left", {Line, 3}},
    };
    return table;
}

// Names accepted in the "Target" property. They carry no stage suffix, so a target is written
// "Hedgehog", not "Hedgehog_0". A kind added here also needs a case in targetSpriteFrameName,
// which otherwise returns an empty name for it.
const std::unordered_map<std::string_view, ElementType>& targetNames() {
    static const std::unordered_map<std::string_view, ElementType> table = {
        {"FishRed", FishRed},       {"FishGreen", FishGreen},     {"FishBlue", FishBlue},
        {"FishYellow", FishYellow}, {"FishPurple", FishPurple},   {"FishWhite", FishWhite},
        {"IceBlock", IceBlock},     {"Jellyfish", Jellyfish},     {"Venom", Venom},
        {"Snail", Snail},           {"ElectricEel", ElectricEel}, {"Shark", Shark},
        {"TortoiseEgg", TortoiseEgg}, {"HermitCrab", HermitCrab}, {"Numismatics", Numismatics},
        {"BlackPearl", BlackPearl}, {"Hedgehog", Hedgehog},
    };
    return table;
}

// Names accepted in the "Element" property. Here the hedgehog does carry its stage, "Hedgehog_0",
// unlike in targetNames, so the two tables cannot be swapped or merged without changing which maps
// parse.
const std::unordered_map<std::string_view, ElementType>& rateNames() {
    static const std::unordered_map<std::string_view, ElementType> table = {
        {"FishRed", FishRed},       {"FishGreen", FishGreen},   {"FishBlue", FishBlue},
        {"FishYellow", FishYellow}, {"FishPurple", FishPurple}, {"FishWhite", FishWhite},
        {"SadFish", SadFish},       {"ColorfulFish", ColorfulFish}, {"Numismatics", Numismatics},
        {"Hedgehog_0", Hedgehog},   {"CoralSeed", CoralSeed},
    };
    return table;
}

// Returns a narrower view of the same characters without copying, so the caller's text must
// outlive the result. Text made only of blanks comes back empty.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Comma-separated items, each trimmed; empty items are dropped.
std::vector<std::string_view> splitItems(std::string_view text) {
    // The items are views into the given text, which is why callers keep the property in a named
    // string for the length of their loop.
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // Equality lets the pass after a trailing comma run on an empty rest, which is dropped. The
    // last item sets start to size + 1 and ends the loop; "a,,b" yields "a" and "b".
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view item = trim(text.substr(start, comma - start));
        if (!item.empty()) items.push_back(item);
        start = comma + 1;
    }
    return items;
}

// Succeeds only if the whole trimmed text is one number that fits an int: "12x", an empty text and
// an overflowing value all return false and leave out untouched, so callers may preset a default.
bool parseInt(std::string_view text, int& out) {
    text = trim(text);
    // std::from_chars accepts a minus sign but no leading plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
    out = value;
    return true;
}

bool parseDouble(std::string_view text, double& out) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    // std::from_chars also reads "inf" and "nan"; the finiteness test rejects them so that they
    // cannot spoil the sums in shareRates.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// The map property as text; empty when the map has none.
std::string propertyText(const engine::TMXTiledMap* map, const char* name) {
    engine::Value value = map->getProperty(name);
    return value.isNull() ? std::string() : value.asString();
}

}  // namespace

// Each output is optional: a null pointer skips its property, as settleFault does to read the
// rates alone. Neither the maps nor the score list are cleared first, so results add to what the
// caller passes in. The rates are stored as written, and shareRates must run before they serve as
// percentages.
void GameUtils::analyzeTMXProperties(const engine::TMXTiledMap* map,
                                     std::map<ElementType, TargetAndRealized>* targets,
                                     std::map<ElementType, double>* rates, int* steps, std::vector<int>* scores,
                                     int* levelProp) {
    if (map == nullptr) return;
    if (targets != nullptr) {
        const std::string text = propertyText(map, "Target");
        for (std::string_view item : splitItems(text)) {
            const std::size_t colon = item.find(':');
            if (colon == std::string_view::npos) continue;
            auto kind = targetNames().find(trim(item.substr(0, colon)));
            int count = 0;
            // An item needs both a known name and a valid count, and this is checked before the
            // map is touched, so a malformed item creates no entry.
            if (kind == targetNames().end() || !parseInt(item.substr(colon + 1), count)) continue;
            // If a name is repeated, the last count wins and progress starts again from zero.
            TargetAndRealized& target = (*targets)[kind->second];
            target.required = count;
            target.realized = 0;
        }
    }
    if (rates != nullptr) {
        const std::string text = propertyText(map, "Element");
        for (std::string_view item : splitItems(text)) {
            const std::size_t colon = item.find(':');
            // A colon is optional here: with none, substr takes the whole item as the name.
            // "FishRed" alone is therefore valid and stored with rate 0.
            auto kind = rateNames().find(trim(item.substr(0, colon)));
            if (kind == rateNames().end()) continue;
            double rate = 0;
            // A missing or unreadable number becomes 0, which shareRates takes as a request for an
            // equal part of what is left.
            if (colon != std::string_view::npos && !parseDouble(item.substr(colon + 1), rate)) rate = 0;
            (*rates)[kind->second] = rate;
        }
    }
    if (steps != nullptr) {
        int value = 0;
        // A missing or unreadable value leaves the caller's step count as it was.
        if (parseInt(propertyText(map, "Step"), value)) *steps = value;
    }
    if (scores != nullptr) {
        const std::string text = propertyText(map, "Score");
        for (std::string_view item : splitItems(text)) {
            int value = 0;
            if (parseInt(item, value)) scores->push_back(value);
        }
    }
    if (levelProp != nullptr) {
        *levelProp = propsTypeFromWord(propertyText(map, "Props"));
    }
}

// Maps a word to its prop number, 51 to 62, by exact match; 0 stands for no known prop, which is
// also the result for a map without the property.
int GameUtils::propsTypeFromWord(std::string_view word) {
    static const std::unordered_map<std::string_view, int> words = {
        {"Defibrillator", 51}, {"Sonar", 52},        {"Depressant", 53}, {"Torch", 54},
        {"Hammer", 55},        {"Incubator", 56},    {"Shovel", 57},     {"Somnifacient", 58},
        {"Spongia", 59},       {"Psychedelic", 60},  {"Sucker", 61},     {"Weeder", 62},
    };
    auto found = words.find(word);
    return found == words.end() ? 0 : found->second;
}

// On an unknown name it returns false and leaves kind and status unchanged, so they must be read
// only after a true result.
bool GameUtils::elementFromTypeName(std::string_view name, int& kind, int& status) {
    auto found = typeMeanings().find(name);
    if (found == typeMeanings().end()) return false;
    kind = found->second.kind;
    status = found->second.status;
    return true;
}

std::string GameUtils::targetSpriteFrameName(ElementType type) {
    switch (type) {
        case FishRed: return "target-r.png";
        case FishGreen: return "target-g.png";
        case FishBlue: return "target-b.png";
        case FishYellow: return "target-y.png";
        // Purple and white carry each other's letter.
        case FishPurple: return "target-w.png";
        case FishWhite: return "target-p.png";
        case Hedgehog: return "target-puffer.png";
        case Shark: return "target-shark.png";
        case IceBlock: return "target-ice.png";
        case HermitCrab: return "target-crab.png";
        case ElectricEel: return "target-eel.png";
        case TortoiseEgg: return "target-turtle.png";
        case Numismatics: return "target-money.png";
        case Snail: return "target-conch.png";
        case BlackPearl: return "target-black.png";
        case Venom: return "target-venom.png";
        case Jellyfish: return "target-jellyfish.png";
        default: return {};
    }
}

// Takes an int so that numbers outside the table can be named too; these come back as decimal
// digits. Stages are not shown, as the name depends on the kind alone.
std::string GameUtils::elementTypeName(int type) {
    static const std::unordered_map<int, const char*> names = {
        {Random, "Random"},
        {FishRed, "FishRed"},
        {FishGreen, "FishGreen"},
        {FishBlue, "FishBlue"},
        {FishYellow, "FishYellow"},
        {FishPurple, "FishPurple"},
        {FishWhite, "FishWhite"},
        {SadFish, "SadFish"},
        {ColorfulFish, "ColorfulFish"},
        {Hedgehog, "Hedgehog"},
        {Shark, "Shark"},
        {IceBlock, "IceBlock"},
        {SnowBlock, "SnowBlock"},
        {HermitCrab, "HermitCrab"},
        {ElectricEel, "ElectricEel"},
        {ElectricEelHouse, "ElectricEelHouse"},
        {Shell, "Shell"},
        {CoralSeed, "CoralSeed"},
        {Coral, "Coral"},
        {TortoiseEgg, "TortoiseEgg"},
        {Numismatics, "Numismatics"},
        {Snail, "Snail"},
        {SnailWay, "SnailWay"},
        {SnailWayEnd, "SnailWayEnd"},
        {SeaGrass, "SeaGrass"},
        {SeaGrassStack, "SeaGrassStack"},
        {FireStack, "FireStack"},
        {Butterfly, "Butterfly"},
        {BlackPearl, "BlackPearl"},
        {BlackPearlCollector, "BlackPearlCollector"},
        {Venom, "Venom"},
        {Octopus, "Octopus"},
        {Conveyor, "Conveyor"},
        {ConveyorEnd, "ConveyorEnd"},
        {Channel, "Channel"},
        {Door, "Door"},
        {Jellyfish, "Jellyfish"},
        {JellyfishPink, "JellyfishPink"},
        {JellyfishColor, "JellyfishColor"},
        {Line, "Line"},
        {ButterflyCatcher, "ButterflyCatcher"},
    };
    auto found = names.find(type);
    return found == names.end() ? std::to_string(type) : found->second;
}

// Rates above zero stay as given, and the others split the remainder to 100 equally. With FishRed
// 40, FishGreen 20 and two kinds at 0, given is 60 and each of the two gets (100 - 60) / 2 = 20.
// If no kind is left to share, the rates are not scaled to reach 100.
void GameUtils::shareRates(std::map<ElementType, double>& rates) {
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
        // The division runs only for an entry the first loop counted, so sharing is at least 1
        // here. Given rates above 100 in total make the share negative, which settleFault reports.
        if (rate <= 0) rate = (100.0 - given) / sharing;
    }
}

// Returns the first fault found, or an empty string. The map must not be null, since canBeRefilled
// dereferences it. Rates are checked before the refill question, so a bad rate is reported even
// for a board that is never refilled.
std::string GameUtils::settleFault(const engine::TMXTiledMap* map) {
    std::map<ElementType, double> rates;
    analyzeTMXProperties(map, nullptr, &rates, nullptr, nullptr, nullptr);
    shareRates(rates);
    // The colours refills can bring: those with a share, or every listed one
    // when sad or ringed fish (which take any listed colour) have a share.
    int listed = 0;
    int drawn = 0;
    bool anyColour = false;
    for (const auto& [kind, rate] : rates) {
        // Colours are recognised by their position in the enum, so a kind inserted between FishRed
        // and FishWhite would be counted as a colour.
        if (kind >= FishRed && kind <= FishWhite) {
            ++listed;
            if (rate > 0) ++drawn;
        }
        if ((kind == SadFish || kind == ColorfulFish) && rate > 0) anyColour = true;
        // Catches a single rate above 100 as well as a negative share: FishRed 70 and FishGreen 50
        // leave a listed FishBlue with -20. Writing the test as a negation makes it reject NaN
        // too.
        if (!(rate >= 0 && rate <= 100)) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", rate);
            return "the rate of " + elementTypeName(kind) + " in \"Element\" comes to " + text +
                   "; rates lie from 0 to 100, and those given leave the others their share";
        }
    }
    // A board that is never refilled draws only its random fish, from every listed colour.
    if (!canBeRefilled(map)) {
        return listed > 0 ? std::string()
                          : "\"Element\" names no fish colour; the random fish of the board draw from its colours";
    }
    // With FishRed 50, FishGreen 50 and FishBlue left to share, blue gets 0, so listed is 3 but
    // drawn is 2 and the level is faulted. If SadFish had a share as well, all three listed
    // colours would count.
    const int colours = anyColour ? listed : drawn;
    if (colours < 3) {
        return "\"Element\" names " + std::to_string(colours) +
               (colours == 1 ? " fish colour" : " fish colours") + (colours < listed ? " with a share of the rates" : "") +
               "; with fewer than three every refill can match again and the board never settles";
    }
    return {};
}

// Lists the objects of the "Elements" group whose tile has a known "Type", in the group's order;
// others are skipped silently. Cells are not checked against the map size, so callers must do
// that, as canBeRefilled does.
std::vector<GameUtils::LevelObject> GameUtils::levelObjects(const engine::TMXTiledMap* map) {
    std::vector<LevelObject> objects;
    const engine::TMXObjectGroup* group = map->getObjectGroup("Elements");
    if (group == nullptr) return objects;
    const float scale = engine::Director::getInstance()->getContentScaleFactor();
    const engine::Size tile = map->getTileSize();
    for (const engine::TMXObject& object : group->getObjectRecords()) {
        // The scale factor brings the object's position to the unit of the tile size: x 64 at
        // scale 2 with tiles 64 wide gives column 2.
        const double colExact = static_cast<double>(object.x) * scale / tile.width;
        const double rowExact = static_cast<double>(object.y) * scale / tile.height;
        // Drops non-finite and huge cells before rounding, so the later casts to int stay in
        // range.
        if (!std::isfinite(colExact) || !std::isfinite(rowExact) || std::fabs(colExact) > 1e7 ||
            std::fabs(rowExact) > 1e7) {
            continue;
        }
        // A plain object may carry its gid as a custom property.
        uint32_t gid = object.gid;
        if (!object.hasGid)
            if (auto custom = object.properties.find("gid"); custom != object.properties.end())
                gid = static_cast<uint32_t>(custom->second.asInt());
        const engine::ValueMap* props = map->findPropertiesForGID(gid);
        if (props == nullptr) continue;
        auto typeName = props->find("Type");
        LevelObject placed;
        if (typeName == props->end() || !elementFromTypeName(typeName->second.asString(), placed.kind, placed.status)) {
            continue;
        }
        // Rounds to the nearest cell instead of truncating, so an object placed slightly off the
        // grid, at 2.96 for example, still lands in column 3.
        placed.col = static_cast<int>(std::lround(colExact));
        placed.row = static_cast<int>(std::lround(rowExact));
        // The group number belongs to the single placed object, not to its tile type, so it is
        // read from the object's own properties; a channel without one gets 0.
        if (placed.kind == Channel) {
            auto groupNumber = object.properties.find("Group");
            placed.group = groupNumber == object.properties.end() ? 0 : groupNumber->second.asInt();
        }
        objects.push_back(placed);
    }
    return objects;
}

// True if at least one column has something of the board in its top row and no portal exit there.
// Rows count upwards, so the top row is height - 1.
bool GameUtils::canBeRefilled(const engine::TMXTiledMap* map) {
    const int width = static_cast<int>(map->getMapSize().width);
    const int top = static_cast<int>(map->getMapSize().height) - 1;
    // Per column of the top row: 1 on the board, 2 a portal exit.
    std::vector<int> topRow(static_cast<std::size_t>(std::max(width, 0)), 0);
    for (const LevelObject& object : levelObjects(map)) {
        // Besides cells outside the columns, this skips the kind -1 entry of the type table and
        // the pearl collector, neither of which makes a cell part of the board.
        if (object.col < 0 || object.col >= width || object.kind < 0 || object.kind == BlackPearlCollector) continue;
        // A 2 x 2 obstacle stands on its bottom-left cell and the three beside and above it.
        if (object.kind == FireStack) {
            // The object's row is the lower of the two it covers, so it reaches the top row from
            // one below. On a map 9 rows high, top is 8, and an obstacle at column 2, row 7 marks
            // columns 2 and 3.
            if (object.col + 1 < width && object.row + 1 == top) {
                topRow[static_cast<std::size_t>(object.col)] |= 1;
                topRow[static_cast<std::size_t>(object.col + 1)] |= 1;
            }
            continue;
        }
        if (object.row != top) continue;
        // The marks are combined as bits, so the order of objects does not matter: an element and
        // an exit on the same cell give 3.
        topRow[static_cast<std::size_t>(object.col)] |= object.kind == Channel && object.status == 1 ? 2 : 1;
    }
    // Only a value of exactly 1 counts: 0 is a column with nothing at the top, while 2 and 3
    // contain an exit.
    return std::any_of(topRow.begin(), topRow.end(), [](int cell) { return cell == 1; });
}
