/*
 * Builds the menu from a background, an optional title and two buttons, then asks for the banner.
 * Each button is bound in `_buttons` under a handler name, and its handler plays the click sound
 * and passes a new dialog to open(), which puts it on top of the scene as a child.
 */
#include "app/MenuScene.h"

#include "app/SceneBackground.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "ui/LevelSelectLayer.h"
#include "ui/PopupLayer.h"
#include "ui/SettingLayer.h"

namespace {

// The title and start button have fixed heights in design units, while the settings button is
// measured from the right and top edges of the visible area, so it follows the screen's width.
constexpr float kTitleY = 1990.f;
constexpr float kStartY = 486.f;
constexpr float kSettingFromRight = 82.f;
constexpr float kSettingBelowTop = 150.f;
// The settings button sits higher on screens that are not tall ones.
constexpr float kSettingRaise = 80.f;

}  // namespace

bool MenuScene::init() {
    if (!Scene::init()) return false;
    addCoverBackground(this, "menu-bg.jpg");

    const engine::Director* director = engine::Director::getInstance();
    const engine::Size area = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();

    engine::Button* setting = PopupLayer::createSpriteButton("game-setting.png");
    setting->setPressedActionEnabled(true);
    setting->setZoomScale(1.05f);
    // With a visible area 2338 high that starts at 0, the button's y is 2338 - 150 = 2188 on a
    // full-screen device and 2188 + 80 = 2268 on others.
    const float raise = VeskoLibrary::CommonUtils::isFullScreen() ? 0.f : kSettingRaise;
    setting->setPosition(origin.x + area.width - kSettingFromRight, origin.y + area.height - kSettingBelowTop + raise);
    _buttons.bind(setting, "settingBtnTouchUpInside",
                  [this](engine::Ref* sender, int event) { settingBtnTouchUpInside(sender, event); });
    addChild(setting);

    // The title is a picture with its own file for Chinese; when it cannot be made, the menu opens
    // without it.
    if (engine::Sprite* title = engine::Sprite::create(VeskoLibrary::LocalLanguage::isChinese() ? "menu-title-cn.png"
                                                                                                : "menu-title-en.png")) {
        title->setPosition(origin.x + area.width / 2, kTitleY);
        addChild(title);
    }

    engine::Button* start = PopupLayer::createTextButton("StartGame", 80.f);
    start->setPosition(origin.x + area.width / 2, kStartY);
    _buttons.bind(start, "startBtnTouchUpInside",
                  [this](engine::Ref* sender, int event) { startBtnTouchUpInside(sender, event); });
    addChild(start);

    VeskoLibrary::AdUtils::bannerLoad(true, 0.f, nullptr);
    return true;
}

void MenuScene::settingBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    open(SimpleSettingLayer::create());
}

void MenuScene::startBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    open(LevelSelectLayer::create());
}

void MenuScene::open(PopupLayer* dialog) {
    // A dialog that could not be created is dropped here, so the handlers pass on the result of
    // create() unchecked.
    if (dialog != nullptr) addChild(dialog);
}
