// The props' state in a level: the level's special prop, the armed prop and
// the targeting hook of the touch input. Held by the level scene as `props`.
#pragma once

#include <functional>

#include "props/PropsType.h"

namespace engine {
class LayerColor;
}

struct PropsState {
    // The level was started with its special prop offered; the prop, None unless
    // the level names one and the player took it.
    bool withLevelProp = false;
    PropsType levelProp = PropsType::None;
    // The armed prop: at most one mode is set. The force prop only arms here:
    // the swap code follows forceMode.
    bool forceMode = false;
    bool anchorMode = false;
    bool netMode = false;
    bool magicMode = false;
    // Targeting of an armed anchor, net or magic prop: receives the touched cell
    // and returns whether the prop took it. Installed by the prop code; while it
    // is empty an armed prop takes no cell and the touch is refused.
    std::function<bool(int cell)> propTargeting;
    // The level-start sequence of the special prop has begun; its overlay, null
    // outside it.
    bool specialPropsBegun = false;
    engine::LayerColor* specialPropsLayer = nullptr;
};
