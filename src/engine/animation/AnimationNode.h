// The root of a node tree loaded from an animation file. It owns the file's
// timeline (getTimeline), which plays on this node and its named children.
#pragma once

#include <string>

#include "engine/animation/ActionTimeline.h"
#include "engine/scene/Node.h"

namespace engine {

class AnimationNode : public Node {
public:
    ~AnimationNode() override;

    ActionTimeline* getTimeline() const { return _timeline.get(); }
    // The file name it was loaded from, as asked for.
    const std::string& getFile() const { return _file; }
    // False when the file was missing or unreadable (the node is then empty).
    bool isLoaded() const { return _loaded; }

private:
    friend class AnimationFile;
    AnimationNode() = default;

    RefPtr<ActionTimeline> _timeline;
    std::string _file;
    bool _loaded = false;
};

}  // namespace engine
