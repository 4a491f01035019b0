// Listener for custom events of one name.
#pragma once

#include <functional>
#include <string>

#include "engine/events/EventCustom.h"
#include "engine/events/EventListener.h"

namespace engine {

// Pairs an event name with one callback, both stored by value at init. Neither has a setter here,
// though EventDispatcher, as a friend, can reach the fields directly.
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback) {
        return createWithInit<EventListenerCustom>(eventName, callback);
    }
    EventListenerCustom() : EventListener(Type::CUSTOM) {}
    // Accepts an empty callback and still returns true; checkAvailable is what then answers false.
    bool init(const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
        _eventName = eventName;
        _callback = callback;
        return true;
    }

    const std::string& getEventName() const { return _eventName; }
    bool checkAvailable() const override { return static_cast<bool>(_callback); }

private:
    friend class EventDispatcher;

    std::string _eventName;
    std::function<void(EventCustom*)> _callback;
};

}  // namespace engine
