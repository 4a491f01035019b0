/*
 * Keeps two views of the same bindings: a map from each name to its controls and handlers, and a
 * list of the names in first-bound order. Binding and unbinding change both together, so a name is
 * in the list exactly while it has a control. A simulated tap goes through invoke, which asks
 * isTappable first and then runs the stored handler directly, without sending a touch through the
 * engine.
 */
#include "ui/ButtonHandlers.h"

#include <algorithm>

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"

namespace {

constexpr int kTouchUpInside = 32;

// Whether the listener would take a touch beginning at the world point.
bool takesTouchAt(const engine::EventListenerTouchOneByOne* listener, const engine::Vec2& point) {
    // The node gives the listener its place and size on the screen.
    const engine::Node* node = listener->getAssociatedNode();
    // A fixed-priority listener has no place on the screen to tell by.
    if (node == nullptr) return true;
    // A disabled control lets the touch through, so the search goes on to the listeners behind it.
    if (const auto* control = dynamic_cast<const engine::Control*>(node); control != nullptr && !control->isEnabled()) {
        return false;
    }
    // The point is moved into the node's own space, so the node's scale and rotation count too.
    return engine::Rect(engine::Vec2::ZERO, node->getContentSize()).containsPoint(node->convertToNodeSpace(point));
}

}  // namespace

engine::Button* ButtonHandlers::bind(engine::Button* button, const std::string& name, const Handler& handler) {
    bindControl(button, name, handler);
    // Real touches run the copy of the handler held by this lambda; the entry made by bindControl
    // serves invoke.
    button->addTargetWithActionForControlEvents(
        [handler](engine::Ref* sender, engine::Control::EventType event) { handler(sender, event); },
        engine::Control::TOUCH_UP_INSIDE);
    return button;
}

void ButtonHandlers::bindControl(engine::Control* control, const std::string& name, const Handler& handler) {
    // Asked before the next statement, because operator[] creates the name and would make it look
    // bound already.
    if (_buttons.count(name) == 0) _order.push_back(name);
    std::vector<Entry>& bound = _buttons[name];
    auto same = std::find_if(bound.begin(), bound.end(), [control](const Entry& entry) { return entry.control.get() == control; });
    if (same != bound.end()) {
        same->run = handler;
    } else {
        bound.push_back(Entry{control, handler});
    }
}

void ButtonHandlers::unbind(engine::Control* control) {
    for (auto it = _buttons.begin(); it != _buttons.end();) {
        std::vector<Entry>& bound = it->second;
        bound.erase(std::remove_if(bound.begin(), bound.end(),
                                   [control](const Entry& entry) { return entry.control.get() == control; }),
                    bound.end());
        // The controls left under the name close up: with indexes 0, 1 and 2, unbinding 1 turns 2
        // into 1.
        if (!bound.empty()) {
            ++it;
            continue;
        }
        // The name leaves the list first, since it->first is gone once the map entry is erased.
        _order.erase(std::remove(_order.begin(), _order.end(), it->first), _order.end());
        it = _buttons.erase(it);
    }
}

void ButtonHandlers::clear() {
    _order.clear();
    _buttons.clear();
}

int ButtonHandlers::count(const std::string& name) const {
    const auto it = _buttons.find(name);
    return it == _buttons.end() ? 0 : static_cast<int>(it->second.size());
}

engine::Control* ButtonHandlers::button(const std::string& name, int index) const {
    const auto it = _buttons.find(name);
    if (it == _buttons.end() || index < 0 || index >= static_cast<int>(it->second.size())) return nullptr;
    return it->second[static_cast<std::size_t>(index)].control.get();
}

bool ButtonHandlers::isTappable(const std::string& name, int index, const engine::Node* screen) const {
    const engine::Control* control = button(name, index);
    if (control == nullptr || !control->isRunning() || !control->isEnabled() || !control->hasVisibleParents()) {
        return false;
    }
    if (control->getOpacity() < 255) return false;
    // The walk ends below the screen, so the screen's own opacity doesn't count; with a null
    // screen it goes up to the root.
    for (const engine::Node* node = control->getParent(); node != nullptr && node != screen; node = node->getParent()) {
        if (node->isCascadeOpacityEnabled() && node->getOpacity() < 255) return false;
    }
    const engine::Size size = control->getContentSize();
    const engine::Vec2 centre = control->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    // The first listener to decide ends the search: the control's own means yes, a swallowing one
    // that covers the centre means no. A control without a listener here is not tappable.
    for (engine::EventListenerTouchOneByOne* listener :
         engine::Director::getInstance()->getEventDispatcher()->getTouchListenersInOrder()) {
        if (listener->getAssociatedNode() == control) return true;
        if (listener->isSwallowTouches() && takesTouchAt(listener, centre)) return false;
    }
    return false;
}

bool ButtonHandlers::invoke(const std::string& name, int index, const engine::Node* screen) {
    if (!isTappable(name, index, screen)) return false;
    // A tappable button exists, so the lookups below need no further checks.
    engine::Control* target = button(name, index);
    // The handler may take the button (and its screen) away; keep it until it returns.
    const engine::RefPtr<engine::Control> keep(target);
    // Copied, because the handler may unbind its button or clear all bindings, which would destroy
    // the stored function while it runs.
    const Handler run = _buttons[name][static_cast<std::size_t>(index)].run;
    run(target, kTouchUpInside);
    return true;
}
