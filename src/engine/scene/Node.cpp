/*
 * Keeps a tree of nodes, computes their transforms, colour and opacity, and passes life-cycle
 * hooks down the tree. A child added to a running parent is entered at once, and one removed from
 * it is exited before it is detached. Hooks may change the tree on the way, so the code holds
 * references and tests the parent again. Actions and jobs live in the Director's managers:
 * _registered tells whether this node may have something there, and _running decides whether new
 * work starts paused. Colour is pushed down when it changes, while transforms and opacity are
 * worked out when read.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Numbers start at 1 and are shared by the whole program, so siblings get different ones and their
// order never ties.
unsigned nextOrderOfArrival() {
    static unsigned counter = 0;
    return ++counter;
}

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
ActionManager* actionManager() { return Director::getInstance()->getActionManager(); }
EventDispatcher* eventDispatcher() { return Director::getInstance()->getEventDispatcher(); }

// Keeps the children alive while a hook runs on each of them: hooks may add or
// remove nodes. A child that left this parent meanwhile is skipped. Most nodes
// have a handful of children or none, so a short list is held in place.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const std::vector<Node*>& children) : _count(children.size()) {
        if (_count <= kInPlace) {
            std::copy(children.begin(), children.end(), _inPlace);
            _nodes = _inPlace;
        } else {
            // More than eight children: the copy goes to the heap, and _nodes points there instead
            // of into this object.
            _spill = children;
            _nodes = _spill.data();
        }
        for (Node* n : *this) n->retain();
    }
    ~ChildSnapshot() {
        for (Node* n : *this) n->release();
    }
    // A copy would release the children a second time, and its _nodes could point into the other
    // object's _inPlace.
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    Node* const* begin() const { return _nodes; }
    Node* const* end() const { return _nodes + _count; }

private:
    static constexpr std::size_t kInPlace = 8;
    std::size_t _count;
    Node** _nodes = nullptr;
    Node* _inPlace[kInPlace];
    std::vector<Node*> _spill;
};

}  // namespace

Node::Node() = default;

// The caller gets an autoreleased node: it must be added to a parent or retained before the pool
// is drained, or it is destroyed. A failed allocation or a failed init gives null.
Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool Node::init() { return true; }

Node::~Node() {
    // A child may outlive this node if someone else retains it, so its parent pointer is cleared
    // before the release. No exit hooks run here.
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    // Nothing may call back into a node that is gone.
    if (!_registered) return;
    eventDispatcher()->removeEventListenersForTarget(this);
    actionManager()->removeAllActionsFromTarget(this);
    actionManager()->resumeTarget(this);
    scheduler()->unscheduleAllForTarget(this);
    scheduler()->resumeTarget(this);
}

// ---- tree -------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder) {
    // The test must come before the call below, which already reads the child's tag.
    if (!child) return;
    insertChild(child, localZOrder, child->_tag, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    insertChild(child, localZOrder, tag, child->_name);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    insertChild(child, localZOrder, child->_tag, name);
}

// The common end of the addChild overloads. The parent takes a reference, and the child goes to
// the back of the list; sorting waits until the children are next asked for.
void Node::insertChild(Node* child, int localZOrder, int tag, const std::string& name) {
    // A node has one parent; adding a node that has one (or itself) is refused.
    if (child->_parent || child == this) return;
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_tag = tag;
    child->_name = name;
    child->_orderOfArrival = nextOrderOfArrival();
    _children.push_back(child);
    _reorderChildDirty = true;

    // The colour is settled before onEnter, so the hook already sees the displayed colour under
    // this parent.
    child->updateDisplayedColor(_cascadeColorEnabled ? _displayedColor : Color3B::WHITE);

    if (_running) {
        child->onEnter();
        // The child's onEnter may have taken it out again, hence the parent test. If this node's
        // own transition is still going on, the child gets this hook later, when
        // onEnterTransitionDidFinish passes down.
        if (_transitionFinished && child->_parent == this) child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->_parent != this) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    detachChild(child, static_cast<std::size_t>(it - _children.begin()), cleanup);
}

// Without cleanup, the child's actions and jobs stay registered; onExit has paused them, and they
// go on when the child enters a scene again.
void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    (void)index;  // hooks below may reorder the children; the child is looked up again
    // Keeps the child alive through the hooks, which may themselves remove it. With the parent as
    // sole owner the count goes 1, 2, then 1 at the parent's release and 0 at the last line.
    child->retain();
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // Looked up afresh: if a hook has already detached the child, the parent's reference is gone
    // and must not be released twice.
    if (child->_parent == this) {
        auto it = std::find(_children.begin(), _children.end(), child);
        if (it != _children.end()) {
            _children.erase(it);
            child->_parent = nullptr;
            child->release();  // the parent's reference
        }
    }
    child->release();
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Works in two passes: first the children exit while they are still in the list, then they are
// detached. A child that a hook adds meanwhile is not in the copy and stays.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children = _children;
    for (Node* child : children) child->retain();
    for (Node* child : children) {
        if (child->_parent != this) continue;
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
    }
    for (Node* child : children) {
        auto it = std::find(_children.begin(), _children.end(), child);
        if (child->_parent == this && it != _children.end()) {
            _children.erase(it);
            child->_parent = nullptr;
            child->release();
        }
    }
    for (Node* child : children) child->release();
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

// Looks at direct children only and returns the first match in the list's present order.
// INVALID_TAG finds the first child without a tag.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Unnamed nodes have an empty name, so without this test an empty search would return one of
    // them.
    if (name.empty()) return nullptr;
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

// Returns the live list, not a copy. Adding or removing children while looping over it breaks the
// loop; the hooks below use ChildSnapshot for that reason.
const std::vector<Node*>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return _children;
}

void Node::sortChildrenIfNeeded() const {
    if (!_reorderChildDirty) return;
    // std::sort is not stable, so the arrival number decides among equals. Children with (z,
    // arrival) of (1, 5), (0, 7) and (1, 3) end up as (0, 7), (1, 3), (1, 5).
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder != b->_localZOrder ? a->_localZOrder < b->_localZOrder
                                                  : a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
}

// Climbs to the root; if that is not a Scene, the node is not attached to one and the result is
// null.
Scene* Node::getScene() const {
    const Node* node = this;
    while (node->_parent) node = node->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

void Node::setLocalZOrder(int z) {
    // Setting the same z order again keeps the node's place among its siblings.
    if (z == _localZOrder) return;
    _localZOrder = z;
    // A reordered node counts as the latest arrival: among the children of its
    // new z order it is drawn last.
    _orderOfArrival = nextOrderOfArrival();
    if (_parent) _parent->_reorderChildDirty = true;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child && child->_parent == this) child->setLocalZOrder(localZOrder);
}

void Node::setUserObject(Ref* object) { _userObject = object; }

// ---- transform ----------------------------------------------------------------

void Node::setAnchorPoint(const Vec2& anchor) { _anchorPoint = anchor; }

Vec2 Node::getAnchorPointInPoints() const {
    return {_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height};
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) { _ignoreAnchorPointForPosition = ignore; }

void Node::setContentSize(const Size& size) { _contentSize = size; }


AffineTransform Node::getNodeToParentTransform() const {
    // Scale, then rotate (clockwise) about the anchor point, then place the anchor
    // point at the position; with the anchor ignored, the position is where the
    // unrotated, unscaled bottom-left corner goes.
    float c = 1.f, s = 0.f;
    if (_rotation != 0.f) {
        const float radians = _rotation * std::numbers::pi_v<float> / 180.f;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    AffineTransform t;
    t.a = c * _scaleX;
    // With y up, the minus sign here makes positive angles clockwise: at 90 degrees and scale 1
    // the point (1, 0) goes to (0, -1).
    t.b = -s * _scaleX;
    t.c = s * _scaleY;
    t.d = c * _scaleY;
    const Vec2 ap = getAnchorPointInPoints();
    Vec2 origin = _position;
    if (_ignoreAnchorPointForPosition) origin += ap;
    // Chosen so that the anchor point lands on origin. For size 200x100, anchor (0.5, 0.5),
    // position (300, 200), scale 2 and no rotation, ap is (100, 50) and the translation is (100,
    // 100), which takes ap to (300, 200).
    t.tx = origin.x - (t.a * ap.x + t.c * ap.y);
    t.ty = origin.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own transform applies first and the
    // root's last. Nothing is cached, which is why the position, scale and rotation setters need
    // not mark anything as changed.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The anchor offset is in node space, so it is added before the transform;
    // convertToNodeSpaceAR subtracts it after the inverse.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// Covers this node's content size only; children that reach beyond it do not count.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyRect(Rect(0.f, 0.f, _contentSize.width, _contentSize.height));
}

// ---- colour and opacity -------------------------------------------------------

uint8_t Node::getDisplayedOpacity() const {
    if (_parent == nullptr || !_parent->_cascadeOpacityEnabled) return _realOpacity;
    // Climbs as long as parents cascade. Division truncates: 128 under a displayed 128 gives 16384
    // / 255 = 64, while 255 leaves the other value unchanged.
    return static_cast<uint8_t>(_realOpacity * _parent->getDisplayedOpacity() / 255);
}

void Node::setCascadeOpacityEnabled(bool enabled) { _cascadeOpacityEnabled = enabled; }

void Node::setColor(const Color3B& color) {
    _realColor = color;
    // White is the neutral factor, so without a cascading parent the displayed colour equals the
    // real one.
    updateDisplayedColor(_parent && _parent->_cascadeColorEnabled ? _parent->_displayedColor : Color3B::WHITE);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor = Color3B(static_cast<uint8_t>(_realColor.r * parentColor.r / 255),
                              static_cast<uint8_t>(_realColor.g * parentColor.g / 255),
                              static_cast<uint8_t>(_realColor.b * parentColor.b / 255));
    // A node that does not cascade stops the push here; its children were given white and do not
    // depend on its colour.
    if (_cascadeColorEnabled)
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    // Switching off must hand white to the children directly, since updateDisplayedColor no longer
    // reaches them and they would keep the old tint.
    const Color3B passed = enabled ? _displayedColor : Color3B::WHITE;
    for (Node* child : _children) child->updateDisplayedColor(passed);
}

// ---- life cycle ---------------------------------------------------------------

void Node::onEnter() {
    _transitionFinished = false;
    // Set before the children are visited, so a child that a hook adds meanwhile is entered by
    // insertChild. The _running test in the loop then skips a child that was taken out and added
    // again.
    _running = true;
    resume();
    ChildSnapshot snapshot(getChildren());
    for (Node* child : snapshot)
        if (child->_parent == this && !child->_running) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    // Set first, so that children added by the hooks below get this hook from insertChild.
    _transitionFinished = true;
    ChildSnapshot snapshot(getChildren());
    for (Node* child : snapshot)
        if (child->_parent == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    ChildSnapshot snapshot(getChildren());
    for (Node* child : snapshot)
        if (child->_parent == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    {
        ChildSnapshot snapshot(getChildren());
        // The children exit before _registered is tested: an action that a child's exit hook
        // starts on this node is added unpaused, and the pause below still catches it.
        for (Node* child : snapshot)
            if (child->_parent == this && child->_running) child->onExit();
    }
    // Whatever a node gets while it is off the scene is registered paused, so
    // one with nothing registered needs no pause record.
    if (_registered) pause();
    _running = false;
    _transitionFinished = false;
}

// Event listeners are not removed here; the destructor does that.
void Node::cleanup() {
    if (_registered) {
        stopAllActions();
        unscheduleAllCallbacks();
    }
    ChildSnapshot snapshot(_children);
    for (Node* child : snapshot)
        if (child->_parent == this) child->cleanup();
}

void Node::pause() {
    // Even a node with nothing registered now has pause records; without the flag, resume would
    // return early and leave them in place.
    _registered = true;
    actionManager()->pauseTarget(this);
    scheduler()->pauseTarget(this);
    eventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    if (!_registered) return;
    actionManager()->resumeTarget(this);
    scheduler()->resumeTarget(this);
    eventDispatcher()->resumeEventListenersForTarget(this);
}

// ---- actions ------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    _registered = true;
    // Off the scene the action is added paused, so one started before addChild waits until onEnter
    // resumes the node.
    actionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { actionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { actionManager()->removeAction(action); }

void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { actionManager()->removeAllActionsByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return actionManager()->getActionByTag(tag, this); }


// ---- scheduled jobs -----------------------------------------------------------

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0.f, REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, REPEAT_FOREVER, 0.f, key);
}

// The two shorter overloads end here with no delay and endless repeats. Like actions, jobs start
// paused while the node is not running.
void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    _registered = true;
    scheduler()->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    _registered = true;
    // No repeats, so the callback runs once after the delay; the key still allows it to be
    // cancelled before that.
    scheduler()->schedule(callback, this, 0.f, 0, delay, !_running, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(key, this); }

void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(key, const_cast<Node*>(this)); }

void Node::scheduleUpdate() {
    _registered = true;
    scheduler()->scheduleUpdate(this, 0, !_running);
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

}  // namespace engine
