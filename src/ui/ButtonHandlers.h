// Buttons bound to named handlers (`startBtnTouchUpInside` ...), so that a
// tool can list a screen's handlers and run one as a tap on its button would.
// Several buttons may share a handler; they are told apart by their index in
// binding order. A screen that takes a button away for good unbinds it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/ui/Control.h"

namespace engine {
class Button;
}  // namespace engine

class ButtonHandlers {
public:
    using Handler = std::function<void(engine::Ref* sender, int event)>;

    // Binds `handler` to the button's touch-up-inside under `name` (one more
    // button of that name when the name is bound already). Returns the button.
    engine::Button* bind(engine::Button* button, const std::string& name, const Handler& handler);
    // Names a control whose own events are wired by its screen: `handler` does
    // what a tap on it does. A control bound again under its name keeps its
    // place and takes the new handler.
    void bindControl(engine::Control* control, const std::string& name, const Handler& handler);
    // Forgets the control's bindings (a handler left without one is gone).
    void unbind(engine::Control* control);
    // Forgets every binding (for a screen that builds its buttons anew).
    void clear();

    // Names of the bound handlers, in the order they were first bound.
    std::vector<std::string> names() const { return _order; }
    bool has(const std::string& name) const { return _buttons.count(name) != 0; }
    // How many buttons share the handler.
    int count(const std::string& name) const;
    // Button (or control) `index` of the handler, or null.
    engine::Control* button(const std::string& name, int index = 0) const;

    // Whether a finger could tap button `index` of the handler now: it is on
    // the running scene, it and its parents are shown, it is enabled, it has
    // faded in (it, and every parent below `screen` that passes its opacity on,
    // is fully opaque), and no swallowing touch listener in front of it (a
    // toast, another layer, another button) would take a touch at its centre.
    // A listener in front counts as taking the touch when the centre lies in
    // its node's rectangle (a button's only while it is enabled), as every
    // touch handler of the game answers.
    bool isTappable(const std::string& name, int index, const engine::Node* screen) const;
    // Runs the handler of button `index` as a tap on it runs it (sender: the
    // button, event 32). False, running nothing, when there is no such button
    // or it is not tappable now.
    bool invoke(const std::string& name, int index, const engine::Node* screen);

private:
    struct Entry {
        // Held, so that a button its screen took away is never used after it went.
        engine::RefPtr<engine::Control> control;
        Handler run;
    };
    std::vector<std::string> _order;
    std::map<std::string, std::vector<Entry>> _buttons;
};

// A screen (scene or dialog) whose buttons are bound by name.
class NamedButtonsOwner {
public:
    virtual ~NamedButtonsOwner() = default;
    virtual ButtonHandlers& buttonHandlers() = 0;
};
