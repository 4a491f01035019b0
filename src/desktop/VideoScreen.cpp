/*
 * Puts a dimmed countdown layer over the running scene while the desktop bridge reports a playing
 * video. install() must run before the first video; from then on the bridge's listener adds the
 * layer on start and removes it on stop, finding it by its name rather than through a kept
 * pointer. The countdown only changes the number shown: reaching zero does not close the layer,
 * the bridge's stop report does.
 */
#include "desktop/VideoScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "services/PlatformBridgeDesktop.h"

namespace desktop {

namespace {

// Above every dialog and toast of the game.
constexpr int kScreenOrder = 100000;
constexpr const char* kFont = "sans";

void showOnRunningScene(float seconds) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return;
    // A start report while a screen is still up replaces it, so screens do not pile up and the
    // removal by name finds the current one.
    if (engine::Node* old = scene->getChildByName(VideoScreen::kName)) old->removeFromParent();
    if (VideoScreen* screen = VideoScreen::create(seconds)) scene->addChild(screen, kScreenOrder);
}

void removeFromRunningScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return;
    if (engine::Node* screen = scene->getChildByName(VideoScreen::kName)) screen->removeFromParent();
}

}  // namespace

void VideoScreen::install() {
    VeskoLibrary::DesktopPlatformBridge::getInstance()->setVideoListener([](bool playing, float seconds) {
        if (playing) showOnRunningScene(seconds);
        else removeFromRunningScene();
    });
}

VideoScreen* VideoScreen::create(float seconds) { return engine::createWithInit<VideoScreen>(seconds); }

bool VideoScreen::init(float seconds) {
    if (!LayerColor::initWithColor(engine::Color4B(0, 0, 0, 215))) return false;
    setName(kName);
    const engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = director->getVisibleSize();
    setPosition(origin);
    setContentSize(size);

    // The video's frame: a black 16:9 picture across the screen.
    const float frameWidth = size.width - 80.f;
    // On a visible width of 720 the picture is 640 x 360, with 40 left free at each side.
    const float frameHeight = frameWidth * 9.f / 16.f;
    engine::LayerColor* frame = engine::LayerColor::create(engine::Color4B(12, 12, 16, 255), frameWidth, frameHeight);
    frame->setPosition(40.f, size.height / 2 - frameHeight / 2);
    addChild(frame);

    engine::Label* title = engine::Label::createWithSystemFont("Advertisement", kFont, 64.f);
    title->setPosition(size.width / 2, size.height / 2 + frameHeight / 2 + 70.f);
    addChild(title);

    _countdown = engine::Label::createWithSystemFont("", kFont, 150.f);
    _countdown->setPosition(size.width / 2, size.height / 2);
    addChild(_countdown);
    _left = seconds;
    // Rounding up keeps a started second on show: 4.2 left reads 5, and 0 appears only when the
    // time is used up. A negative length becomes -1, shown as dots, and gets no timer.
    showSeconds(seconds >= 0.f ? int(std::ceil(seconds)) : -1);
    if (seconds >= 0.f) {
        schedule(
            [this](float dt) {
                _left = std::max(0.f, _left - dt);
                showSeconds(int(std::ceil(_left)));
            },
            "Countdown");
    }

    // Taps while the video plays reach nothing behind it.
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // Swallowing works only for a touch the listener claims, which is why onTouchBegan returns
    // true.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void VideoScreen::showSeconds(int seconds) {
    // The text is set only when the whole second changes, not on each frame. The test for an empty
    // label matters on the first call without a countdown: `_shown` already starts at -1, so the
    // dots would otherwise not be written.
    if (seconds == _shown && !_countdown->getString().empty()) return;
    _shown = seconds;
    _countdown->setString(seconds >= 0 ? std::to_string(seconds) : "...");
}

}  // namespace desktop
