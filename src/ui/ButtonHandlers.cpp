#include "ui/ButtonHandlers.h"

#include <algorithm>

#include "engine/ui/Button.h"

namespace {

constexpr int kTouchUpInside = 32;

}  // namespace

engine::Button* ButtonHandlers::bind(engine::Button* button, const std::string& name, const Handler& handler) {
    bindControl(button, name, handler);
    button->addTargetWithActionForControlEvents(
        [handler](engine::Ref* sender, engine::Control::EventType event) { handler(sender, event); },
        engine::Control::TOUCH_UP_INSIDE);
    return button;
}

void ButtonHandlers::bindControl(engine::Control* control, const std::string& name, const Handler& handler) {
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
        if (!bound.empty()) {
            ++it;
            continue;
        }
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

bool ButtonHandlers::isTappable(const engine::Control* control) {
    return control != nullptr && control->getParent() != nullptr && control->isEnabled() &&
           control->hasVisibleParents();
}

bool ButtonHandlers::invoke(const std::string& name, int index) {
    engine::Control* target = button(name, index);
    if (!isTappable(target)) return false;
    // The handler may take the button (and its screen) away; keep it until it returns.
    const engine::RefPtr<engine::Control> keep(target);
    const Handler run = _buttons[name][static_cast<std::size_t>(index)].run;
    run(target, kTouchUpInside);
    return true;
}
