// The target icons of the head-up display: one per target in one row under
// the moves label, centred in the room the promotional buttons leave, each
// with the count still to collect and a finished mark.
#include <string>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"

namespace {

constexpr float kIconScale = 0.9f;
constexpr float kIconSpacing = 120.f;

}  // namespace

void GameScene::buildTargetIcons(float left, float right, float y) {
    // The first icon stands at the row's right end, each next one 120 to its left.
    const float rowWidth = float(flow.targets.empty() ? 0 : flow.targets.size() - 1) * kIconSpacing;
    float x = (left + right + rowWidth) / 2;
    for (auto& [kind, target] : flow.targets) {
        engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(GameUtils::targetSpriteFrameName(kind));
        icon->setScale(kIconScale);
        icon->setPosition(x, y);
        addChild(icon);
        x -= kIconSpacing;

        // The mark and the count keep their own size on the scaled icon.
        const engine::Size iconSize = icon->getContentSize();
        engine::Sprite* mark = engine::Sprite::createWithSpriteFrameName("target-finished.png");
        mark->setPosition(iconSize.width * 0.8f, iconSize.height * 0.2f);
        mark->setScale(1.f / kIconScale);
        mark->setVisible(false);
        icon->addChild(mark);

        engine::Label* count = engine::Label::createWithBMFont("word4.fnt", std::to_string(target.required));
        count->setBMFontSize(48.f);
        count->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_RIGHT);
        count->setPosition(iconSize.width * 0.95f, iconSize.height * 0.2f);
        count->setScale(1.f / kIconScale);
        icon->addChild(count);

        target.icon = icon;
        target.countLabel = count;
        target.finishedMark = mark;
    }
}
