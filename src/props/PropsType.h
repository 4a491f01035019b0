// The player's boosters ("props"), and the size selector of their pictures.
//
// Values 1 to 5 are the in-level props of the props bar, 6 and 7 exist only in
// the catalogue, and 51 to 62 are the level-special props a level file may
// name. The enumerators are reached through the type name only
// (PropsType::Anchor), and the values convert to int where a plain number is
// wanted (button tags, the simulator's commands, the level file reader).
#pragma once

#include <cstdint>

namespace props_enums {

enum PropsType : int32_t {
    None = 0,
    Anchor = 1,
    Net = 2,
    Magic = 3,
    Force = 4,
    Shuffle = 5,
    AddStep = 6,
    Double = 7,
    Defibrillator = 51,
    Sonar = 52,
    Depressant = 53,
    Torch = 54,
    Hammer = 55,
    Incubator = 56,
    Shovel = 57,
    Somnifacient = 58,
    Spongia = 59,
    Psychedelic = 60,
    Sucker = 61,
    Weeder = 62,
};

// Big: the "buy-props-" pictures of the dialogs; Small: the "game-props-"
// pictures of the in-level props bar.
enum PropsSize : int32_t {
    Big = 0,
    Small = 1,
};

}  // namespace props_enums

using props_enums::PropsSize;
using props_enums::PropsType;
