/*
 * Delivers touches and named events to registered listeners: negative fixed priorities first, then
 * scene-graph listeners from front to back, then the other fixed priorities. _listeners holds one
 * reference to each registered listener, and _byNode indexes those tied to a node; addListener and
 * removeEventListener keep the two in step. A dispatch collects a retained snapshot and checks
 * each listener again just before calling it, so handlers may add or remove listeners meanwhile.
 * Listeners claim a touch at BEGAN, and its later phases go only to those holding its id.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// A null customName matches every listener of the type.
bool matches(const EventListener* listener, EventListener::Type type, const std::string* customName) {
    if (listener->getType() != type) return false;
    if (type == EventListener::Type::CUSTOM && customName)
        return static_cast<const EventListenerCustom*>(listener)->getEventName() == *customName;
    return true;
}

bool visibleWithAncestors(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    if (_helperTouch) _helperTouch->release();
}

// Both ways of adding end here. The caller must set _node first, since it decides whether the
// listener enters _byNode; removeEventListener gives back the reference taken here.
void EventDispatcher::addListener(EventListener* listener) {
    listener->retain();
    listener->_registered = true;
    listener->_paused = false;
    listener->_order = _nextOrder++;
    _listeners.push_back(listener);
    if (listener->_node) _byNode[listener->_node].push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A listener already registered is left as it is, with its old node and priority.
    if (!listener || !node || listener->_registered || !listener->checkAvailable()) return;
    listener->_node = node;
    node->_registered = true;
    listener->_fixedPriority = 0;
    // Must come before the pause state is set, because addListener clears _paused.
    addListener(listener);
    // A listener joins a paused node paused.
    listener->_paused = Director::getInstance()->getScheduler()->isTargetPaused(node);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || listener->_registered || !listener->checkAvailable()) return;
    // A null _node is what marks a fixed-priority listener in the rest of the class.
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (!listener || !listener->checkAvailable()) return nullptr;
    // Priority 1 runs after the scene-graph listeners and after fixed priority 0.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    // The _registered test keeps a second removal from releasing twice.
    if (!listener || !listener->_registered) return;
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    _listeners.erase(it);
    listener->_registered = false;
    if (listener->_node) {
        auto byNode = _byNode.find(listener->_node);
        if (byNode != _byNode.end()) {
            auto& list = byNode->second;
            list.erase(std::remove(list.begin(), list.end(), listener), list.end());
            if (list.empty()) _byNode.erase(byNode);
        }
    }
    // Claims end with the registration, so a listener added again does not receive the rest of an
    // old touch.
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
        static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches.clear();
    // Comes last, because it may destroy the listener.
    listener->release();
}

void EventDispatcher::forEachNodeListener(Node* node, bool recursive, const std::function<void(EventListener*)>& fn) {
    if (!node) return;
    auto it = _byNode.find(node);
    if (it != _byNode.end()) {
        // A copy, because fn may remove listeners, which changes this list and can erase its
        // _byNode entry.
        std::vector<EventListener*> list = it->second;
        for (EventListener* listener : list) fn(listener);
    }
    if (recursive)
        for (Node* child : node->getChildren()) forEachNodeListener(child, true, fn);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    forEachNodeListener(node, recursive, [this](EventListener* l) { removeEventListener(l); });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    // Collected first, since each removal erases from the _listeners being walked.
    std::vector<EventListener*> doomed;
    for (EventListener* l : _listeners)
        if (matches(l, EventListener::Type::CUSTOM, &eventName)) doomed.push_back(l);
    for (EventListener* l : doomed) removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> doomed = _listeners;
    for (EventListener* l : doomed) removeEventListener(l);
}

// Only the flag changes: a paused listener keeps its place and its claimed touches, and
// isAvailable turns it away until it is resumed.
void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    forEachNodeListener(node, recursive, [](EventListener* l) { l->_paused = true; });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    forEachNodeListener(node, recursive, [](EventListener* l) { l->_paused = false; });
}

bool EventDispatcher::hasEventListener(const EventListener* listener) const {
    return std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end();
}

bool EventDispatcher::isAvailable(const EventListener* listener) const {
    if (!listener->_registered || !listener->_enabled || listener->_paused) return false;
    return !listener->_node || listener->_node->isRunning();
}

// Visibility counts for touches alone; custom events still reach listeners on hidden nodes.
bool EventDispatcher::isAvailableForTouch(const EventListener* listener) const {
    return isAvailable(listener) && (!listener->_node || visibleWithAncestors(listener->_node));
}

void EventDispatcher::visitSceneGraph(Node* node, EventListener::Type type, const std::string* customName,
                                      std::vector<RefPtr<EventListener>>& out) {
    // Touches never reach hidden subtrees; skip them.
    if (type == EventListener::Type::TOUCH_ONE_BY_ONE && !node->isVisible()) return;
    // The walk relies on children being sorted by local z-order, since the first loop stops at the
    // first child that is not negative. With children at -1, 0 and 2 the order is: subtree of -1,
    // this node, subtree of 0, subtree of 2.
    const std::vector<Node*>& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visitSceneGraph(children[i], type, customName, out);
    // One node's listeners go in by order of registration; collectOrdered reverses the whole list,
    // so the one registered last is called first.
    auto it = _byNode.find(node);
    if (it != _byNode.end())
        for (EventListener* l : it->second)
            if (matches(l, type, customName)) out.emplace_back(l);
    for (; i < children.size(); ++i) visitSceneGraph(children[i], type, customName, out);
}

// Fixed priorities 5, -1, 0 and -3 come out as -3, -1, the scene-graph listeners, 0, 5. The
// RefPtrs keep the listeners alive even if a handler removes them.
void EventDispatcher::collectOrdered(EventListener::Type type, const std::string* customName,
                                     std::vector<RefPtr<EventListener>>& out) {
    std::vector<EventListener*> fixed;
    bool anySceneGraph = false;
    for (EventListener* l : _listeners) {
        if (!matches(l, type, customName)) continue;
        if (l->_node) anySceneGraph = true;
        else fixed.push_back(l);
    }
    // Stable, so listeners of equal priority keep their order of registration.
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](const EventListener* a, const EventListener* b) { return a->_fixedPriority < b->_fixedPriority; });

    auto firstNonNegative = std::find_if(fixed.begin(), fixed.end(),
                                         [](const EventListener* l) { return l->_fixedPriority >= 0; });
    for (auto it = fixed.begin(); it != firstNonNegative; ++it) out.emplace_back(*it);

    if (anySceneGraph) {
        std::vector<RefPtr<EventListener>> drawn;
        // Listeners on nodes outside the running scene are not reached by this walk and so are
        // left out.
        if (Scene* scene = Director::getInstance()->getRunningScene()) visitSceneGraph(scene, type, customName, drawn);
        // Front-most (drawn last) first.
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) out.push_back(*it);
    }
    for (auto it = firstNonNegative; it != fixed.end(); ++it) out.emplace_back(*it);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    // The type alone decides the cast, so an event must be built with the type that fits its
    // class.
    if (event->getType() == Event::Type::TOUCH) dispatchTouch(*static_cast<EventTouch*>(event));
    else dispatchCustom(*static_cast<EventCustom*>(event));
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack, so a callback must not keep its pointer.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchCustom(event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch::EventCode code, Touch* touch) {
    if (!touch) return;
    EventTouch event(code, touch);
    dispatchTouch(event);
}

void EventDispatcher::dispatchCustom(EventCustom& event) {
    if (!_enabled) return;
    std::vector<RefPtr<EventListener>> listeners;
    collectOrdered(EventListener::Type::CUSTOM, &event.getEventName(), listeners);
    for (auto& ref : listeners) {
        auto* listener = static_cast<EventListenerCustom*>(ref.get());
        // Checked at this point because an earlier callback may have removed, disabled or paused
        // this listener.
        if (!isAvailable(listener)) continue;
        event.setCurrentTarget(listener->_node);
        listener->_callback(&event);
        if (event.isStopped()) break;
    }
    event.setCurrentTarget(nullptr);
}

void EventDispatcher::dispatchTouch(EventTouch& event) {
    if (!_enabled) return;
    Touch* touch = event.getTouch();
    const int id = touch->getId();
    const EventTouch::EventCode code = event.getEventCode();
    // Keeps the touch alive through the dispatch, even if a handler drops the last other
    // reference.
    RefPtr<Touch> keepTouch(touch);

    std::vector<RefPtr<EventListener>> listeners;
    collectOrdered(EventListener::Type::TOUCH_ONE_BY_ONE, nullptr, listeners);
    auto forget = [id](EventListenerTouchOneByOne* l) {
        auto& claimed = l->_claimedTouches;
        claimed.erase(std::remove(claimed.begin(), claimed.end(), id), claimed.end());
    };

    // Goes through _listeners, because the collected list leaves out hidden nodes and nodes
    // outside the running scene.
    if (code == EventTouch::EventCode::BEGAN) {
        // A new touch with this id ends whatever claims an earlier one left behind.
        for (EventListener* l : _listeners)
            if (l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) forget(static_cast<EventListenerTouchOneByOne*>(l));
    }

    for (auto& ref : listeners) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(ref.get());
        if (!listener->_registered) continue;
        if (code == EventTouch::EventCode::BEGAN) {
            if (!isAvailableForTouch(listener)) continue;
            event.setCurrentTarget(listener->_node);
            const bool claimed = listener->onTouchBegan(touch, &event);
            // onTouchBegan may have removed its own listener, which cleared its claims; adding one
            // now would leave a stale id.
            if (claimed && listener->_registered) listener->_claimedTouches.push_back(id);
            // Swallowing needs a claim, while stopPropagation ends the dispatch with or without
            // one.
            if ((claimed && listener->_swallowTouches) || event.isStopped()) break;
            continue;
        }

        auto& claimed = listener->_claimedTouches;
        if (std::find(claimed.begin(), claimed.end(), id) == claimed.end()) continue;
        const bool ending = code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED;
        // Dropped even when the listener is unavailable, so a paused one does not hold on to an
        // ended touch.
        if (ending) forget(listener);
        // An unavailable listener misses this call, but after a MOVED it keeps its claim and can
        // receive later phases once available again.
        if (isAvailableForTouch(listener)) {
            event.setCurrentTarget(listener->_node);
            const auto& handler = code == EventTouch::EventCode::MOVED   ? listener->onTouchMoved
                                  : code == EventTouch::EventCode::ENDED ? listener->onTouchEnded
                                                                         : listener->onTouchCancelled;
            if (handler) handler(touch, &event);
        }
        // Reached even when the handler was skipped, so a paused swallowing listener still keeps
        // its touch from those behind it.
        if (listener->_swallowTouches || event.isStopped()) break;
    }

    // The loop may have stopped early, so the listeners it did not reach drop the id here.
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED)
        for (auto& ref : listeners)
            if (ref->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
                forget(static_cast<EventListenerTouchOneByOne*>(ref.get()));
    event.setCurrentTarget(nullptr);
}

// Gives the touch order of this moment. The returned pointers are not retained, so they hold only
// while something else, such as the registration, keeps the listeners alive.
std::vector<EventListenerTouchOneByOne*> EventDispatcher::getTouchListenersInOrder() {
    std::vector<RefPtr<EventListener>> listeners;
    collectOrdered(EventListener::Type::TOUCH_ONE_BY_ONE, nullptr, listeners);
    std::vector<EventListenerTouchOneByOne*> out;
    for (auto& ref : listeners)
        if (isAvailableForTouch(ref.get())) out.push_back(static_cast<EventListenerTouchOneByOne*>(ref.get()));
    return out;
}

void EventDispatcher::handleTouchBegin(float x, float y) {
    if (!_helperTouch) {
        _helperTouch = Touch::create();
        // The same touch, always with id 0, serves all four handleTouch calls, so a reference is
        // held until the destructor.
        _helperTouch->retain();
    }
    _helperTouch->setTouchInfo(0, Vec2(x, y));
    dispatchTouchEvent(EventTouch::EventCode::BEGAN, _helperTouch);
}

void EventDispatcher::handleTouchMove(float x, float y) {
    // Before the first handleTouchBegin there is no touch to move, and the call is dropped.
    if (!_helperTouch) return;
    _helperTouch->moveTo(Vec2(x, y));
    dispatchTouchEvent(EventTouch::EventCode::MOVED, _helperTouch);
}

void EventDispatcher::handleTouchEnd(float x, float y) {
    if (!_helperTouch) return;
    _helperTouch->moveTo(Vec2(x, y));
    // The touch object stays for reuse, but its claims are gone, so a later move reaches no
    // handler until the next begin.
    dispatchTouchEvent(EventTouch::EventCode::ENDED, _helperTouch);
}

void EventDispatcher::handleTouchCancel(float x, float y) {
    if (!_helperTouch) return;
    _helperTouch->moveTo(Vec2(x, y));
    dispatchTouchEvent(EventTouch::EventCode::CANCELLED, _helperTouch);
}

}  // namespace engine
