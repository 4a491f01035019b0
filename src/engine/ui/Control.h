// Base of touchable controls: target-action callbacks for a bit set of
// control events, the enabled / selected / highlighted states, and a
// one-by-one touch listener (swallowing by default) that claims a touch that
// begins inside the control's bounds while the control is enabled and it and
// all its ancestors are visible.
//
// Tracking of a claimed touch: touch down on begin; drag inside / outside /
// enter / exit on moves; touch up inside or outside on the end, by where the
// touch ends; touch cancel when the system cancels it. The control is
// highlighted while the touch is inside it. A control disabled during a touch
// sends nothing more for it.
#pragma once

#include <functional>
#include <vector>

#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

class Control : public Node {
public:
    enum EventType : int {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    enum class State { NORMAL, HIGHLIGHTED, DISABLED, SELECTED };
    using Handler = std::function<void(Ref* sender, EventType event)>;

    static Control* create();
    bool init() override;
    ~Control() override;

    // Calls `handler` for each of the given events (a bit set). Returns an id
    // for removal. The target, when given, only names the registration so that
    // it can be removed by target.
    int addTargetWithActionForControlEvents(const Handler& handler, int events);
    int addTargetWithActionForControlEvents(Ref* target, const Handler& handler, int events);
    // Removes the events from one registration (by id) or from every
    // registration of a target; registrations left with no event are dropped.
    void removeTargetWithActionForControlEvents(int id, int events = -1);
    void removeTargetWithActionForControlEvents(Ref* target, int events = -1);
    void removeAllTargets();
    // Runs the handlers of each event in the set, lowest bit first, each in the
    // order of registration. Handlers may add or remove handlers meanwhile.
    void sendActionsForControlEvents(int events);

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    State getState() const;

    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    EventListenerTouchOneByOne* getTouchListener() const { return _touchListener.get(); }

    // The point is inside the content rectangle (node space).
    virtual bool isTouchInside(Touch* touch) const;
    // The control and all its ancestors are visible.
    bool hasVisibleParents() const;

    void onEnter() override;
    void onExit() override;

protected:
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Called whenever enabled, selected or highlighted changes.
    virtual void needsLayout() {}

    bool _enabled = true;
    bool _selected = false;
    bool _highlighted = false;
    bool _touchInside = false;

private:
    struct Registration {
        int id;
        Ref* target;
        Handler handler;
        int events;
    };
    std::vector<Registration> _registrations;
    int _nextId = 1;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
};

}  // namespace engine
