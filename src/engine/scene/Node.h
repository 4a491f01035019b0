// The scene-graph node: transform, visual state, children, and the entry points
// to the action manager, the scheduler and the event dispatcher.
//
// A parent retains its children. Children keep a stable order among equal local
// z orders (the order they were added in). Drawing visits children with a
// negative z order, then the node itself, then the rest; touch priority follows
// the same order, front-most (last drawn) first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Action;
class ActionManager;
struct ActionElement;
class Renderer;
class Scene;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init();
    ~Node() override;

    // ---- tree -------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);

    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByName(const std::string& name) const { return dynamic_cast<T>(getChildByName(name)); }
    template <class T>
    T getChildByTag(int tag) const { return dynamic_cast<T>(getChildByTag(tag)); }
    // Children sorted by local z order, stable among equals.
    const std::vector<Node*>& getChildren() const;
    std::size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    // The scene this node is attached to, or null.
    Scene* getScene() const;

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    void reorderChild(Node* child, int localZOrder);

    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    // Retained while set.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return _userObject.get(); }

    // ---- transform --------------------------------------------------------
    // The setters of position, scale and rotation are plain stores, made by
    // running actions for every moving node in every frame.
    void setPosition(const Vec2& p) { _position = p; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }

    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) {
        _scaleX = sx;
        _scaleY = sy;
    }
    void setScaleX(float sx) { _scaleX = sx; }
    void setScaleY(float sy) { _scaleY = sy; }
    float getScale() const { return _scaleX; }  // meaningful when x and y agree
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    // Degrees, clockwise.
    void setRotation(float degrees) { _rotation = degrees; }
    float getRotation() const { return _rotation; }

    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    // Parent space <- node space.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // Content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // ---- colour and opacity (cascading) -----------------------------------
    void setOpacity(uint8_t opacity) { _realOpacity = opacity; }
    uint8_t getOpacity() const { return _realOpacity; }
    // The node's opacity times what its parent passes on (its displayed opacity
    // when the parent cascades, else full), worked out when asked for: drawing
    // asks, a fade does not push it into the children every frame.
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void updateDisplayedColor(const Color3B& parentColor);
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }

    // ---- life cycle -------------------------------------------------------
    // Called as the node joins / leaves a running scene. Node::onEnter marks the
    // node running and resumes it, then enters the children; Node::onExit exits
    // the children first, then pauses the node and marks it not running. The two
    // transition hooks pass down to the children in the same way (parent first
    // for onEnterTransitionDidFinish, children first for onExitTransitionDidStart).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops all actions and scheduled jobs of the node and its children.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // Pauses / resumes this node's actions, jobs and event listeners.
    virtual void pause();
    virtual void resume();

    // ---- actions ----------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    // Exact count of this node's actions that have not finished.
    std::size_t getNumberOfRunningActions() const { return _runningActions; }

    // ---- scheduled jobs (keyed by name per node) --------------------------
    // Scheduling a key again replaces the earlier job of that key.
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}

    // ---- drawing ----------------------------------------------------------
    // Draws this node alone (not its children) with the given node-to-world
    // transform; the renderer walks the tree. Plain nodes draw nothing.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld) {}

protected:
    Node();
    void sortChildrenIfNeeded() const;
    void insertChild(Node* child, int localZOrder, int tag, const std::string& name);
    void detachChild(Node* child, std::size_t index, bool cleanup);

    Node* _parent = nullptr;
    mutable std::vector<Node*> _children;
    mutable bool _reorderChildDirty = false;
    // Arrival number, keeps the order stable among equal z orders.
    unsigned _orderOfArrival = 0;

    Vec2 _position;
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    float _rotation = 0.f;
    bool _ignoreAnchorPointForPosition = false;
    bool _visible = true;

    uint8_t _realOpacity = 255;
    Color3B _realColor = Color3B::WHITE;
    Color3B _displayedColor = Color3B::WHITE;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;

    int _localZOrder = 0;
    int _tag = INVALID_TAG;
    std::string _name;
    void* _userData = nullptr;
    RefPtr<Ref> _userObject;

    bool _running = false;
    bool _transitionFinished = false;

private:
    friend class ActionManager;
    friend class EventDispatcher;
    // Kept by the action manager, which the game asks every frame.
    ActionElement* _actionElement = nullptr;  // the manager's record of this node
    uint32_t _runningActions = 0;
    bool _actionsPaused = false;
    // Handed to the action manager, the scheduler or the event dispatcher at
    // some time. A node that never was has nothing to pause, resume or remove
    // there, which spares most short-lived nodes the bookkeeping.
    bool _registered = false;
};

}  // namespace engine
