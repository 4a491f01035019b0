// Single-touch listener. A touch reaches onTouchMoved / onTouchEnded /
// onTouchCancelled only if this listener claimed it by returning true from
// onTouchBegan. With swallowing on, a claimed touch reaches no later listener.
#pragma once

#include <functional>
#include <vector>

#include "engine/events/Event.h"
#include "engine/events/EventListener.h"

namespace engine {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create() { return createWithInit<EventListenerTouchOneByOne>(); }
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool init() { return true; }

    void setSwallowTouches(bool swallow) { _swallowTouches = swallow; }
    bool isSwallowTouches() const { return _swallowTouches; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;

    bool _swallowTouches = false;
    std::vector<int> _claimedTouches;  // touch ids
};

}  // namespace engine
