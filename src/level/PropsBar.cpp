// The props bar of the head-up display: one button for each in-level prop,
// with the prop's picture and name, and its handler propsBtnTouchUpInside,
// which opens the prop's video dialog.
#include "board/GameScene.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "props/PropsInfo.h"
#include "services/CommonUtils.h"
#include "ui/PropsUseLayer.h"

namespace {

constexpr float kButtonWidth = 180.f;
constexpr float kButtonHeight = 220.f;
constexpr float kNameFontSize = 48.f;
constexpr float kNameWidth = 200.f;
// The collector row under the board needs the room on a screen that is not tall.
constexpr float kCollectorDrop = 30.f;
constexpr int kBarOrder = 10;

}  // namespace

void GameScene::createPropsBar(float top) {
    if (!hud.propsButtons.empty()) return;
    const float width = getContentSize().width;
    const float x0 = engine::Director::getInstance()->getVisibleOrigin().x;
    if (!board.pearlCollectorColumns.empty() && !VeskoLibrary::CommonUtils::isFullScreen()) top -= kCollectorDrop;

    for (int value = PropsType::Anchor; value <= PropsType::Shuffle; ++value) {
        const auto type = static_cast<PropsType>(value);
        engine::Button* button = engine::Button::create();
        button->setContentSize(engine::Size(kButtonWidth, kButtonHeight));
        button->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
        // One fifth of the width apart, the third button in the middle.
        button->setPosition(x0 + width / 2 + (value - 3) * width / 5, top);
        button->setTag(value);

        engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName(PropsInfo::getSpriteName(type, PropsSize::Small));
        picture->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
        picture->setPosition(kButtonWidth / 2, kButtonHeight);
        button->addChild(picture);

        engine::Label* name = engine::Label::createWithBMFont("word5.fnt", PropsInfo::getName(type));
        name->setBMFontSize(kNameFontSize);
        // A long name shrinks to the width of its place on the bar rather than
        // running into its neighbours.
        name->setDimensions(kNameWidth, kNameFontSize * 1.25f);
        name->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::BOTTOM);
        name->setOverflow(engine::Label::Overflow::SHRINK);
        name->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_BOTTOM);
        name->setPosition(kButtonWidth / 2, 0.f);
        button->addChild(name);

        sceneButtons.bind(button, "propsBtnTouchUpInside",
                          [this](engine::Ref* sender, int event) { propsBtnTouchUpInside(sender, event); });
        addChild(button, kBarOrder);
        hud.propsButtons[type] = button;
    }
}

void GameScene::propsBtnTouchUpInside(engine::Ref* sender, int) {
    if (flow.levelEnded) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button == nullptr) return;
    const auto tapped = static_cast<PropsType>(button->getTag());
    // The shuffle changes the whole board, so it waits for the move to resolve;
    // the others only arm and disarm.
    if (tapped == PropsType::Shuffle && move.busy) return;

    AssistantUtils::playClickSound();
    const PropsType armed = armedProp();
    propsSelect(PropsType::None);
    // Tapping the armed prop's button only disarms it.
    if (tapped != armed) {
        if (auto* dialog = PropsUseLayer::create(tapped)) addChild(dialog, kDialogOrder);
    }
    if (move.selectedIndex >= 0) deselectBlock();
}
