// Static helpers of the level scene: reading a level map's properties, the
// meaning of the tile "Type" strings, and the target icons.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/ElementType.h"
#include "board/TargetAndRealized.h"

namespace engine {
class TMXTiledMap;
}

class GameUtils {
public:
    GameUtils() = delete;

    // Reads the map properties "Target", "Element", "Step", "Score" and "Props"
    // into the outputs given; a null output leaves its property unread.
    //  - targets: "Name:count,..." with the target names; unknown names and
    //    items without a whole count are skipped; realized starts at 0.
    //  - rates: "Name[:rate],..." with the random-piece names; an item without
    //    a usable rate is kept with rate 0 (it shares the remainder later).
    //  - steps: the decimal move count; left unchanged when it is missing or
    //    not a whole number.
    //  - scores: the decimal numbers in order; other items are skipped.
    //  - levelProp: the PropsType value of the special-prop word, compared
    //    exactly (case and length); 0 for any other text or none.
    static void analyzeTMXProperties(const engine::TMXTiledMap* map,
                                     std::map<ElementType, TargetAndRealized>* targets,
                                     std::map<ElementType, double>* rates, int* steps, std::vector<int>* scores,
                                     int* levelProp);

    // The PropsType value named by a "Props" word, or 0.
    static int propsTypeFromWord(std::string_view word);

    // Rates of 0 or less share what the given rates leave of 100, in place.
    static void shareRates(std::map<ElementType, double>& rates);
    // Why the level's random pieces could never let the board settle: on a
    // board that can be refilled, fewer than three fish colours (every refill
    // would match again); on one that never is (a fixed puzzle), no fish
    // colour at all; or a rate, after sharing, outside 0 to 100. Empty when
    // they can.
    static std::string settleFault(const engine::TMXTiledMap* map);

    // One object of the map's "Elements" group with a known tile "Type": its
    // cell as the board reads it (x and y over the tile size, times the
    // content scale, rounded; row 0 at the bottom, row -1 and row height lie
    // outside), and what it places (elementFromTypeName). Objects at a place
    // that is no finite number, or far off the map, are left out.
    struct LevelObject {
        int row = 0;
        int col = 0;
        int kind = 0;
        int status = 0;
        // The "Group" of a portal mouth, else 0.
        int group = 0;
    };
    static std::vector<LevelObject> levelObjects(const engine::TMXTiledMap* map);
    // New pieces can enter the board: some cell of its top row is on the
    // board and is no portal exit (refills enter only there).
    static bool canBeRefilled(const engine::TMXTiledMap* map);

    // The kind and initial status that a tile "Type" string places; false for
    // an unknown string. "BlackPearlCreator" gives kind -1 (it places no element).
    static bool elementFromTypeName(std::string_view name, int& kind, int& status);

    // Sprite frame of a target icon; empty for kinds that are never targets.
    static std::string targetSpriteFrameName(ElementType type);

    // The enumerator name of a kind ("FishRed"); the number for values without one.
    static std::string elementTypeName(int type);
};
