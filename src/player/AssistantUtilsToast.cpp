// The global message toast: a dimmed full-screen layer over the running scene
// holding a rounded box with one text.
#include <algorithm>
#include <climits>
#include <memory>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"

namespace {

// Builds a message layer for the running scene from the inside out: the label is measured first,
// the box is sized from the label, and the box is then placed in the layer. The layer closes in
// one of two ways, when its delay ends or when a touch is released, and both go through
// closeToast. The layer's name is the only link between calls: the next message uses it to find
// and remove the one before.
constexpr float kMaxTextWidth = 720.f;
constexpr float kMinBoxWidth = 380.f;
constexpr float kBoxPadX = 260.f;
constexpr float kBoxPadY = 120.f;

// Takes the toast off the screen and runs its callback. The layer is removed
// first: that stops its timer and its listener, so this runs at most once.
void closeToast(engine::Node* layer, const std::function<void()>& callback) {
    const std::function<void()> then = callback;  // the caller's copy may go with the layer
    layer->removeFromParent();
    // Running the callback after the removal lets it show a new message, which this call then
    // leaves on screen. An empty callback is skipped.
    if (then) then();
}

}  // namespace

void AssistantUtils::showMsg(const std::string& text, float seconds, const std::function<void()>& callback) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return;
    // A message replaced here does not run its callback, because only closeToast does that.
    scene->removeChildByName(kMsgBoxName);

    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 51));
    layer->setName(kMsgBoxName);

    engine::Label* label = engine::Label::createWithBMFont("word1.fnt", text, engine::TextHAlignment::CENTER);
    label->setBMFontSize(48.f);
    label->setColor(engine::Color3B(51, 51, 51));
    const float measured = label->getContentSize().width;
    // Wide text is wrapped, and so is text that reports no width. The size is read again below
    // because wrapping changes it.
    if (measured <= 0.f || measured > kMaxTextWidth) {
        label->setLineBreakWithoutSpace(true);
        label->setDimensions(kMaxTextWidth, 0.f);
    }
    const engine::Size textSize = label->getContentSize();

    engine::Scale9Sprite* box =
        engine::Scale9Sprite::createWithSpriteFrameName("tips-bg.png", engine::Rect(53.5f, 53.5f, 1.f, 1.f));
    box->setName(kMsgBoxName);
    // Text 100 wide would give 360, so the box takes the minimum of 380; text 300 wide gives 560.
    box->setPreferredSize(engine::Size(std::max(textSize.width + kBoxPadX, kMinBoxWidth), textSize.height + kBoxPadY));
    const engine::Size boxSize = box->getContentSize();
    label->setPosition(boxSize.width / 2, boxSize.height / 2);
    box->addChild(label);
    const engine::Size layerSize = layer->getContentSize();
    // Raising the box by half the banner height centres it in what is left above a strip that high
    // at the bottom edge.
    box->setPosition(layerSize.width / 2, layerSize.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2);
    layer->addChild(box);

    layer->runAction(engine::Sequence::create(engine::DelayTime::create(seconds),
                                              engine::CallFunc::create([layer, callback] { closeToast(layer, callback); })));

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Claiming each touch, wherever it lands, keeps it from the nodes below and brings its release
    // to onTouchEnded.
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchEnded = [layer, callback](engine::Touch*, engine::Event*) { closeToast(layer, callback); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);

    scene->addChild(layer, INT_MAX);
}
