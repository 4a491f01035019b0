// Shows its children only where the stencil node draws (or only where it does
// not, when inverted). With an alpha threshold below 1, only stencil pixels
// whose alpha exceeds the threshold count as drawn.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    bool init() override;
    bool init(Node* stencil);
    ~ClippingNode() override;

    // The stencil is retained; it is not a child but follows this node's life
    // cycle (enter, exit, cleanup), so its actions run while this node runs.
    void setStencil(Node* stencil);
    Node* getStencil() const { return _stencil.get(); }

    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

private:
    RefPtr<Node> _stencil;
    float _alphaThreshold = 1.f;
    bool _inverted = false;
};

}  // namespace engine
