// Delivers touch and custom events to listeners.
//
// Order of delivery: fixed-priority listeners below 0 (lowest first), then
// scene-graph listeners front-most first (the reverse of the drawing order:
// children with z below 0, then the node, then its other children), then
// fixed-priority listeners of 0 and above (lowest first); equal fixed
// priorities in the order they were added.
//
// A scene-graph listener gets events only while its node is running and not
// paused; for touches, the node and all its ancestors must also be visible.
// Listeners may be added and removed from inside a callback: removed ones get
// nothing more, added ones take part from the next event on.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Types.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The listener is retained until removed, and removed with its node.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A fixed-priority (1) listener for the named custom event.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    // Switches all delivery on or off.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    void dispatchTouchEvent(EventTouch::EventCode code, Touch* touch);

    // Single-touch helpers for tools and the desktop runner: the touch (id 0) at a
    // point in world coordinates.
    void handleTouchBegin(float x, float y);
    void handleTouchMove(float x, float y);
    void handleTouchEnd(float x, float y);
    void handleTouchCancel(float x, float y);

    // The touch listeners that a touch beginning now would be offered to, in the
    // order of delivery (unavailable ones left out). Nothing is dispatched; tools
    // use it to tell what lies over a point.
    std::vector<EventListenerTouchOneByOne*> getTouchListenersInOrder();

    std::size_t getListenerCount() const { return _listeners.size(); }
    bool hasEventListener(const EventListener* listener) const;

private:
    void addListener(EventListener* listener);
    void collectOrdered(EventListener::Type type, const std::string* customName,
                        std::vector<RefPtr<EventListener>>& out);
    void visitSceneGraph(Node* node, EventListener::Type type, const std::string* customName,
                         std::vector<RefPtr<EventListener>>& out);
    bool isAvailableForTouch(const EventListener* listener) const;
    bool isAvailable(const EventListener* listener) const;
    void dispatchTouch(EventTouch& event);
    void dispatchCustom(EventCustom& event);
    void forEachNodeListener(Node* node, bool recursive, const std::function<void(EventListener*)>& fn);

    std::vector<EventListener*> _listeners;  // retained, in order of adding
    std::unordered_map<Node*, std::vector<EventListener*>> _byNode;
    unsigned long long _nextOrder = 1;
    bool _enabled = true;
    Touch* _helperTouch = nullptr;  // retained
};

}  // namespace engine
