/*
 * Passes the node's life-cycle calls on to the stencil, which is held apart from the children. On
 * the way in the node goes first, on the way out the stencil does. setStencil() brings a stencil
 * exchanged in mid-run to the same state.
 */
#include "engine/nodes/ClippingNode.h"

namespace engine {

ClippingNode* ClippingNode::create() { return createWithInit<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) { return createWithInit<ClippingNode>(stencil); }

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    if (!Node::init()) return false;
    setStencil(stencil);
    return true;
}

ClippingNode::~ClippingNode() {
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (_stencil.get() == stencil) return;
    // Keeps the old stencil alive past the assignment, which may drop its last reference, so that
    // onExit() can still be called on it.
    RefPtr<Node> old = _stencil;
    _stencil = stencil;
    if (isRunning()) {
        if (old && old->isRunning()) old->onExit();
        // A stencil that is already running is not entered a second time.
        if (_stencil && !_stencil->isRunning()) {
            _stencil->onEnter();
            _stencil->onEnterTransitionDidFinish();
        }
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil && !_stencil->isRunning()) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (_stencil) _stencil->cleanup();
    Node::cleanup();
}

}  // namespace engine
