/*
 * Shows a centred text whose trailing dots keep changing while the layer is up. init only stores
 * the text; the label is made on entering the scene, and an empty text gives none.
 */
#include "ui/LoadingLayer.h"

#include <memory>

#include "engine/nodes/Label.h"
#include "services/AdUtils.h"

namespace {

constexpr float kDotsInterval = 0.5f;

}  // namespace

LoadingLayer* LoadingLayer::create(const std::string& text) { return engine::createWithInit<LoadingLayer>(text); }

bool LoadingLayer::init(const std::string& text) {
    if (!PopupLayer::init()) return false;
    _text = text;
    return true;
}

void LoadingLayer::onEnter() {
    PopupLayer::onEnter();
    if (_text.empty()) return;
    // Entering again reuses the label and starts the dots afresh.
    if (_label == nullptr) {
        _label = createLabel("word1.fnt", _text, 72.f);
        addChild(_label);
    }
    const engine::Size size = getContentSize();
    _label->setPosition(size.width / 2, size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2);
    animateDots(_label, _text);
}

void LoadingLayer::animateDots(engine::Label* label, const std::string& text) {
    label->setString(text);
    // Shared, so the count lives on in the callback after this method returns.
    auto count = std::make_shared<unsigned>(0);
    label->schedule(
        [label, text, count](float) {
            ++*count;
            // Gives 1, 2, 3, then 0 dots, a round of 2 s.
            label->setString(text + std::string(*count % 4, '.'));
        },
        kDotsInterval, kDotsKey);
}
