// The root of a node tree shown by the Director: a node of the visible size with
// its anchor at the bottom-left corner.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create() { return createWithInit<Scene>(); }
    bool init() override;
};

}  // namespace engine
