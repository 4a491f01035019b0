/*
 * Dims the screen, lays out one picture and required count for each of the scene's targets, and
 * runs a single chained animation. Setup hides the targets' head-up icons and builds three lists
 * of actions (pops, fades, flights) in one pass over the targets. These lists then play one after
 * another, and the last step shows the icons again, calls back and removes the layer. The scene is
 * held as a plain pointer and read again at the end, so it must outlive the animation.
 */
#include "ui/TargetLayer.h"

#include <cmath>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

constexpr float kFrame24 = 1.f / 24.f;
constexpr float kFrame12 = 1.f / 12.f;
constexpr float kFrame6 = 1.f / 6.f;
constexpr float kPanelHeight = 365.f;
constexpr float kIconWidth = 120.f;

}  // namespace

TargetLayer* TargetLayer::create(GameScene* scene, const std::function<void()>& callback) {
    return engine::createWithInit<TargetLayer>(scene, callback);
}

bool TargetLayer::init(GameScene* scene, const std::function<void()>& callback) {
    if (scene == nullptr || !LayerColor::initWithColor(engine::Color4B(0, 0, 0, 153))) return false;
    _scene = scene;
    _callback = callback;

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims the touch; swallowing applies only to a claimed touch.
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    const engine::Size size = getContentSize();
    engine::Scale9Sprite* panel = engine::Scale9Sprite::createWithSpriteFrameName(
        "window-tips-bg.png", engine::Rect(4.5f, 79.5f, 1.f, 1.f));
    panel->setPreferredSize(engine::Size(size.width, kPanelHeight));
    panel->setPosition(size.width / 2, size.height / 2);
    addChild(panel);

    const float n = static_cast<float>(scene->flow.targets.size());
    const float gap = std::ceil((size.width - 600.f) / 6.f);
    // Centres the row of n icons and n - 1 gaps. For width 720 and three targets the gap is 20 and
    // left is (720 - 360 - 40) / 2 = 160, so the pictures are centred at x = 220, 360 and 500.
    const float left = (size.width - kIconWidth * n - gap * (n - 1.f)) / 2.f;

    std::vector<engine::FiniteTimeAction*> pops;
    std::vector<engine::FiniteTimeAction*> flights;
    // The first fade has no TargetedAction around it, so it acts on this layer itself. It also
    // keeps the list from being empty when there are no targets.
    std::vector<engine::FiniteTimeAction*> fades{engine::FadeOut::create(kFrame6)};
    int m = 0;
    for (auto& [type, target] : scene->flow.targets) {
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(GameUtils::targetSpriteFrameName(type));
        engine::Label* count = engine::Label::createWithBMFont("word4.fnt", std::to_string(target.required));
        count->setBMFontSize(48.f);
        // The picture and its count, 5 units apart, centred on the panel as a pair.
        const float spriteHeight = sprite->getContentSize().height;
        const float countHeight = count->getContentSize().height;
        const float pairTop = size.height / 2 + (spriteHeight + 5.f + countHeight) / 2;
        const float x = left + kIconWidth / 2 + (gap + kIconWidth) * static_cast<float>(m);
        sprite->setPosition(x, pairTop - spriteHeight / 2);
        count->setPosition(x, pairTop - spriteHeight - 5.f - countHeight / 2);
        addChild(sprite);
        addChild(count);
        _sprites.push_back(sprite);

        // Without an icon, or with an icon that has no parent, the picture keeps this position and
        // only shrinks. Otherwise the icon's position goes through world space into this layer's
        // coordinates, which MoveTo uses because the picture is a child of this layer.
        engine::Vec2 destination = sprite->getPosition();
        if (target.icon != nullptr) {
            target.icon->setVisible(false);
            if (engine::Node* parent = target.icon->getParent())
                destination = convertToNodeSpace(parent->convertToWorldSpace(target.icon->getPosition()));
        }

        // Counting from 1 staggers the targets: the third pop starts after 3/12 s, the third
        // flight after 3/24 s.
        const float order = static_cast<float>(m + 1);
        pops.push_back(engine::TargetedAction::create(
            sprite, engine::Sequence::create(engine::DelayTime::create(order * kFrame12),
                                             engine::ScaleTo::create(kFrame6, 1.4f),
                                             engine::ScaleTo::create(kFrame6, 1.f))));
        flights.push_back(engine::TargetedAction::create(
            sprite, engine::Sequence::create(engine::DelayTime::create(order * kFrame24),
                                             engine::Spawn::create(engine::MoveTo::create(kFrame6, destination),
                                                                   engine::ScaleTo::create(kFrame6, 0.8f)))));
        fades.push_back(engine::TargetedAction::create(count, engine::FadeOut::create(kFrame6)));
        ++m;
    }

    std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(kFrame24)};
    if (!pops.empty()) steps.push_back(engine::Spawn::create(pops));
    steps.push_back(engine::CallFunc::create([] { VeskoAudioEngine::getInstance()->playEffect("gamestart", 1.f); }));
    steps.push_back(engine::Spawn::create(fades));
    if (!flights.empty()) steps.push_back(engine::Spawn::create(flights));
    // Must stay last: the flights have to land before the real icons reappear.
    steps.push_back(engine::CallFunc::create([this] { finish(); }));
    runAction(engine::Sequence::create(steps));
    return true;
}

void TargetLayer::finish() {
    if (_finished) return;
    _finished = true;
    for (auto& [type, target] : _scene->flow.targets) {
        if (target.icon != nullptr) target.icon->setVisible(true);
    }
    // The callback may drop the layer's last other reference; this one keeps it alive until
    // removeFromParent returns.
    const engine::RefPtr<TargetLayer> keep(this);
    const std::function<void()> callback = _callback;
    if (callback) callback();
    removeFromParent();
}
