/*
 * Turns the touches of one listener into highlight changes and control events, and delivers those
 * events to registered handlers. The listener is created in init, registered while the control is
 * in a running scene, and forwards to the virtual touch methods, so subclasses can extend each
 * step. Each touch method updates _touchInside and the highlight before it sends, so handlers see
 * the new state. Sending comes last because a handler may release the control.
 */
#include "engine/ui/Control.h"

#include <algorithm>

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace engine {

Control* Control::create() { return createWithInit<Control>(); }

bool Control::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->setSwallowTouches(true);
    // These lambdas hold a bare this and keep no reference, so the listener must be unregistered
    // before the control dies; the destructor covers that.
    _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    return true;
}

Control::~Control() {
    if (_touchListener && _touchListener->isRegistered())
        Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener.get());
}

void Control::onEnter() {
    Node::onEnter();
    if (_touchListener && !_touchListener->isRegistered())
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener.get(),
                                                                                             this);
}

void Control::onExit() {
    if (_touchListener && _touchListener->isRegistered())
        Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener.get());
    _touchInside = false;
    // Goes through the virtual setter so that a subclass can undo its pressed look. Leaving the
    // scene sends no cancel event.
    if (_highlighted) setHighlighted(false);
    Node::onExit();
}

int Control::addTargetWithActionForControlEvents(const Handler& handler, int events) {
    return addTargetWithActionForControlEvents(nullptr, handler, events);
}

int Control::addTargetWithActionForControlEvents(Ref* target, const Handler& handler, int events) {
    // 0 means nothing was registered; real ids start at 1. The target is stored without being
    // retained and is only compared, never called.
    if (!handler || events == 0) return 0;
    const int id = _nextId++;
    _registrations.push_back({id, target, handler, events});
    return id;
}

void Control::removeTargetWithActionForControlEvents(int id, int events) {
    // Clears just the given bits: a registration for 129 (TOUCH_DOWN and TOUCH_CANCEL) stays as 1
    // after removing 128. The default of -1 has every bit set and so clears them all.
    for (Registration& r : _registrations)
        if (r.id == id) r.events &= ~events;
    std::erase_if(_registrations, [](const Registration& r) { return r.events == 0; });
}

void Control::removeTargetWithActionForControlEvents(Ref* target, int events) {
    for (Registration& r : _registrations)
        if (r.target == target) r.events &= ~events;
    std::erase_if(_registrations, [](const Registration& r) { return r.events == 0; });
}

void Control::removeAllTargets() { _registrations.clear(); }

void Control::sendActionsForControlEvents(int events) {
    RefPtr<Control> keepAlive(this);
    // Covers bits 0 to 8, VALUE_CHANGED being the highest; an event type added above it needs a
    // larger bound.
    for (int bit = 0; bit < 9; ++bit) {
        const int event = 1 << bit;
        if (!(events & event)) continue;
        // Registrations present when the event starts, skipping those removed meanwhile.
        std::vector<int> ids;
        for (const Registration& r : _registrations)
            if (r.events & event) ids.push_back(r.id);
        // Ids are looked up afresh each time because a handler that adds or removes registrations
        // can invalidate iterators into the vector.
        for (int id : ids) {
            auto it = std::find_if(_registrations.begin(), _registrations.end(),
                                   [id](const Registration& r) { return r.id == id; });
            if (it == _registrations.end() || !(it->events & event)) continue;
            // Copied so that the running function survives if it removes its own registration.
            Handler handler = it->handler;
            handler(this, EventType(event));
        }
    }
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!enabled) {
        _highlighted = false;
        _touchInside = false;
    }
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

Control::State Control::getState() const {
    // The order sets the precedence: a selected control reports HIGHLIGHTED while pressed and
    // SELECTED again after release.
    if (!_enabled) return State::DISABLED;
    if (_highlighted) return State::HIGHLIGHTED;
    if (_selected) return State::SELECTED;
    return State::NORMAL;
}

void Control::setSwallowTouches(bool swallow) {
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Control::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

bool Control::isTouchInside(Touch* touch) const {
    // Testing in node space takes the control's scale and rotation into account, and the rectangle
    // starts at zero whatever the anchor point is.
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    return Rect(Vec2::ZERO, _contentSize).containsPoint(local);
}

bool Control::hasVisibleParents() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Control::onTouchBegan(Touch* touch, Event*) {
    if (!_enabled || !hasVisibleParents() || !isTouchInside(touch)) return false;
    _touchInside = true;
    setHighlighted(true);
    sendActionsForControlEvents(TOUCH_DOWN);
    return true;
}

void Control::onTouchMoved(Touch* touch, Event*) {
    if (!_enabled) return;
    const bool inside = isTouchInside(touch);
    // The previous value is saved before the update, since the pair picks the event: outside then
    // inside gives DRAG_ENTER, inside twice gives DRAG_INSIDE.
    const bool wasInside = _touchInside;
    _touchInside = inside;
    if (inside != _highlighted) setHighlighted(inside);
    if (inside) sendActionsForControlEvents(wasInside ? DRAG_INSIDE : DRAG_ENTER);
    else sendActionsForControlEvents(wasInside ? DRAG_EXIT : DRAG_OUTSIDE);
}

void Control::onTouchEnded(Touch* touch, Event*) {
    if (!_enabled) return;
    // Tested before the highlight is cleared, because an override of setHighlighted may change the
    // scale and with it the bounds.
    const bool inside = isTouchInside(touch);
    _touchInside = false;
    if (_highlighted) setHighlighted(false);
    sendActionsForControlEvents(inside ? TOUCH_UP_INSIDE : TOUCH_UP_OUTSIDE);
}

void Control::onTouchCancelled(Touch*, Event*) {
    if (!_enabled) return;
    _touchInside = false;
    if (_highlighted) setHighlighted(false);
    sendActionsForControlEvents(TOUCH_CANCEL);
}

}  // namespace engine
