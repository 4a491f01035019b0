#include "ui/ButtonHandlers.h"

#include "engine/ui/Button.h"

namespace {

constexpr int kTouchUpInside = 32;

}  // namespace

engine::Button* ButtonHandlers::bind(engine::Button* button, const std::string& name, const Handler& handler) {
    if (_buttons.count(name) == 0) _order.push_back(name);
    _buttons[name].push_back(Entry{button, handler});
    button->addTargetWithActionForControlEvents(
        [handler](engine::Ref* sender, engine::Control::EventType event) { handler(sender, event); },
        engine::Control::TOUCH_UP_INSIDE);
    return button;
}

int ButtonHandlers::count(const std::string& name) const {
    const auto it = _buttons.find(name);
    return it == _buttons.end() ? 0 : static_cast<int>(it->second.size());
}

engine::Button* ButtonHandlers::button(const std::string& name, int index) const {
    const auto it = _buttons.find(name);
    if (it == _buttons.end() || index < 0 || index >= static_cast<int>(it->second.size())) return nullptr;
    return it->second[static_cast<std::size_t>(index)].button;
}

bool ButtonHandlers::isTappable(const engine::Button* button) {
    return button != nullptr && button->isEnabled() && button->hasVisibleParents();
}

bool ButtonHandlers::invoke(const std::string& name, int index) {
    engine::Button* target = button(name, index);
    if (!isTappable(target)) return false;
    // The handler may take the button (and its screen) away; keep it until it returns.
    const engine::RefPtr<engine::Button> keep(target);
    const Handler run = _buttons[name][static_cast<std::size_t>(index)].run;
    run(target, kTouchUpInside);
    return true;
}
