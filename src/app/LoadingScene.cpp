/*
 * Shows the launch picture with an animated line of text, sends a status request once the enter
 * transition has finished, and chooses the next scene from the outcome. init() builds the nodes
 * and the timer that moves the dots on, and onStatusReply() applies the answer or deals with its
 * failure. The `_replied` flag and the running check turn a second or late reply into a no-op.
 */
#include "app/LoadingScene.h"

#include <algorithm>

#include "app/MenuScene.h"
#include "app/SceneBackground.h"
#include "board/GameScene.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/NoNetworkLayer.h"

namespace {

// The remainder makes the dots cycle through 0, 1, 2 and 3: a count of 5 gives 5 % 4 = 1, so one
// dot. The count must not be negative, since it is converted to an unsigned length.
std::string loadingText(int dots) {
    return VeskoLibrary::LocalLanguage::localizedString("Loading") + std::string(static_cast<std::size_t>(dots % 4), '.');
}

}  // namespace

bool LoadingScene::init() {
    if (!Scene::init()) return false;
    addCoverBackground(this, VeskoLibrary::LocalLanguage::isChinese() ? "LaunchScreenCN.jpg" : "LaunchScreen.jpg");

    const engine::Director* director = engine::Director::getInstance();
    const engine::Size area = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    _dots = 0;
    _label = engine::Label::createWithBMFont("word1.fnt", loadingText(_dots));
    _label->setBMFontSize(60.f);
    _label->setPosition(origin.x + area.width / 2,
                        VeskoLibrary::CommonUtils::fullScreenMarginBottom() + _label->getContentSize().height / 2 + 50.f);
    addChild(_label);
    _label->schedule(
        [this](float) {
            ++_dots;
            _label->setString(loadingText(_dots));
        },
        kLabelRefreshInterval, kLabelRefreshKey);
    return true;
}

void LoadingScene::onEnterTransitionDidFinish() {
    Scene::onEnterTransitionDidFinish();
    // The reply may come after the scene has gone; it keeps the scene until then.
    const engine::RefPtr<LoadingScene> self(this);
    AssistantUtils::connect(
        "status", {{"version", VeskoLibrary::CommonUtils::getAppVersion()}},
        [self](bool ok, const std::string& body) { self->onStatusReply(ok, body); }, kStatusTimeout);
}

void LoadingScene::onStatusReply(bool ok, const std::string& body) {
    if (_replied || !isRunning()) return;
    _replied = true;
    if (ok) {
        AssistantUtils::applyStatusReply(ok, body);
    } else if (!AssistantUtils::haveNetwork()) {
        // The player stays here until the dialog starts loading again.
        if (NoNetworkLayer* dialog = NoNetworkLayer::create([] { return LoadingScene::create(); })) addChild(dialog);
        // `_replied` stays set, so this scene takes no further reply; a retry runs in the new
        // LoadingScene that the dialog's function makes.
        return;
    }
    VeskoAudioEngine::getInstance()->playBackgroundMusic("bgm", 0.3f);
    engine::Scene* next = nullptr;
    if (AssistantUtils::canGameHongBaoFunc() || AssistantUtils::canGameSpinFunc() || AssistantUtils::canInvite()) {
        next = GameScene::create(startLevel(), false);
    }
    // A level file that cannot be read leaves the player on the menu, not here.
    if (next == nullptr) next = MenuScene::create();
    if (next != nullptr) engine::Director::getInstance()->replaceScene(next);
}

int LoadingScene::startLevel() {
    // Level indexes start at 0: with 50 levels, a player level of 50 gives min(50, 49) = 49, the
    // last one.
    return std::min(AssistantUtils::getNowLevel(), AssistantUtils::getMaxLevel() - 1);
}
