/*
 * Keeps a byte string and a label in step: an edit changes the string, then hands the whole of it
 * to the label. A file-wide pointer names the box that has the keyboard, and opening and closing
 * work by comparing against it. When a second box opens, the first is closed before the pointer
 * moves, so the hook hears false and then true.
 */
#include "engine/ui/EditBox.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

constexpr float kTextInset = 30.f;

// Not an owning pointer; the destructor and closeKeyboard reset it.
EditBox* g_focused = nullptr;
// A function-local static is built on first use, so a hook can be set even while other files'
// globals are still being constructed.
EditBox::KeyboardHook& keyboardHook() {
    static EditBox::KeyboardHook hook;
    return hook;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
    // Tested from the highest range down: 0xE2 fails the first test and gives 3, while ASCII and
    // continuation bytes (0x80 to 0xBF) both end at 1.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    return createWithInit<EditBox>(size, background);
}

bool EditBox::init(const Size& size, Scale9Sprite* background) {
    if (!Control::init()) return false;
    _background = background != nullptr ? background : Scale9Sprite::create();
    addChild(_background.get());
    _label = Label::createWithSystemFont("", "", 24.f);
    _label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    _label->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
    _label->setOverflow(Label::Overflow::CLAMP);
    addChild(_label.get());
    setContentSize(size);
    return true;
}

EditBox::~EditBox() {
    if (g_focused == this) g_focused = nullptr;
}

void EditBox::setContentSize(const Size& size) {
    Control::setContentSize(size);
    layout();
}

void EditBox::layout() {
    // The size can be set before init has made both children; init sets it last, so that call does
    // reach the layout.
    if (!_background || !_label) return;
    const Size size = getContentSize();
    _background->setPreferredSize(size);
    _background->setPosition(size.width / 2, size.height / 2);
    // A box 200 wide leaves 140 for the text; one 50 wide would give -10, which is raised to 0.
    _label->setDimensions(std::max(0.f, size.width - 2 * kTextInset), size.height);
    _label->setPosition(kTextInset, size.height / 2);
}

void EditBox::setText(const std::string& text) {
    _text.clear();
    insertText(text);
}

void EditBox::setFontName(const std::string& name) { _label->setSystemFontName(name); }
void EditBox::setFontSize(float size) { _label->setSystemFontSize(size); }
void EditBox::setFontColor(const Color3B& color) { _label->setColor(color); }

EditBox* EditBox::focused() { return g_focused; }

void EditBox::setKeyboardHook(KeyboardHook hook) { keyboardHook() = std::move(hook); }

void EditBox::openKeyboard() {
    if (g_focused == this) return;
    // Must come before the pointer is overwritten, because closeKeyboard does nothing for a box
    // that is not the focused one.
    if (g_focused != nullptr) g_focused->closeKeyboard();
    g_focused = this;
    if (keyboardHook()) keyboardHook()(true);
}

void EditBox::closeKeyboard() {
    if (g_focused != this) return;
    g_focused = nullptr;
    if (keyboardHook()) keyboardHook()(false);
}

void EditBox::insertText(const std::string& text) {
    for (char c : text) {
        if (c != '\n' && c != '\r') _text += c;
    }
    _label->setString(_text);
}

void EditBox::deleteBackward() {
    if (_text.empty()) return;
    std::size_t start = _text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(_text[start]) & 0xC0) == 0x80) --start;
    // For "a" followed by E2 82 AC, start goes from 3 back to 1, and 1 + 3 reaches the end, so all
    // three bytes go. For "a" followed by a stray 0x80, start falls to 0 and 0 + 1 is short of 2,
    // so just the last byte goes.
    if (start + sequenceLength(static_cast<unsigned char>(_text[start])) < _text.size()) start = _text.size() - 1;
    _text.erase(start);
    _label->setString(_text);
}

void EditBox::returnKey() { closeKeyboard(); }

void EditBox::typeText(const std::string& text) {
    openKeyboard();
    _text.clear();
    insertText(text);
    returnKey();
}

std::vector<EditBox*> EditBox::findIn(Node* root) {
    std::vector<EditBox*> found;
    if (root == nullptr) return found;
    for (Node* child : root->getChildren()) {
        if (auto* box = dynamic_cast<EditBox*>(child)) found.push_back(box);
        for (EditBox* inner : findIn(child)) found.push_back(inner);
    }
    return found;
}

void EditBox::onTouchEnded(Touch* touch, Event* event) {
    // Read before the base handler runs, so nothing that handler changes on the box affects the
    // answer.
    const bool inside = _enabled && isTouchInside(touch);
    Control::onTouchEnded(touch, event);
    if (inside) openKeyboard();
}

void EditBox::onExit() {
    closeKeyboard();
    Control::onExit();
}

}  // namespace engine
