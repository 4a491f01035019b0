// A one-line text field: a 9-slice background, the text in a system-font
// label, and the keyboard. A tap on the box opens the keyboard for it (one box
// holds the keyboard at a time); typed text goes to the end of the box's text,
// backspace takes the last character away, and the return key - the done key -
// closes the keyboard. A box leaving the scene gives the keyboard up.
//
// The platform hears when the keyboard opens and closes through the keyboard
// hook (the desktop runner starts and stops its window's text input there) and
// hands typed text, backspace and return to the box that has the keyboard.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Control.h"

namespace engine {

class EditBox : public Control {
public:
    // The background is stretched to the box's size.
    static EditBox* create(const Size& size, Scale9Sprite* background);
    bool init(const Size& size, Scale9Sprite* background);
    ~EditBox() override;

    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void setFontName(const std::string& name);
    void setFontSize(float size);
    void setFontColor(const Color3B& color);
    // The label the text shows in, inset from the box's left edge.
    Label* getLabel() const { return _label.get(); }
    Scale9Sprite* getBackground() const { return _background.get(); }

    // ---- keyboard -----------------------------------------------------------
    void openKeyboard();
    void closeKeyboard();
    bool hasKeyboard() const { return focused() == this; }
    // The box that has the keyboard, or null.
    static EditBox* focused();
    // Typed text, added at the end; line breaks are dropped (one line). The
    // label shows bytes that are not UTF-8 as U+FFFD.
    void insertText(const std::string& text);
    // Takes the last character (code point) away.
    void deleteBackward();
    // The done key: the keyboard closes.
    void returnKey();
    // What a player does to fill the box: a tap, the text typed in place of
    // what the box held, then the done key.
    void typeText(const std::string& text);

    // Told true when a box opens the keyboard, false when it closes.
    using KeyboardHook = std::function<void(bool open)>;
    static void setKeyboardHook(KeyboardHook hook);

    // The boxes under a node, depth first in child order (the order they were added in).
    static std::vector<EditBox*> findIn(Node* root);

    void setContentSize(const Size& size) override;
    void onExit() override;

protected:
    void onTouchEnded(Touch* touch, Event* event) override;

private:
    void layout();

    std::string _text;
    RefPtr<Label> _label;
    RefPtr<Scale9Sprite> _background;
};

}  // namespace engine
