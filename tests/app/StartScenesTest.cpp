// The loading scene (its line of dots, the "status" request after its entrance,
// where the reply leads) and the menu scene (layout by screen and language, the
// buttons' hand-overs, the banner).
#include "app/AppFixture.h"

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "board/GameScene.h"
#include "engine/network/NetworkActivity.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/Texture2D.h"
#include "engine/ui/Control.h"
#include "player/AssistantUtils.h"
#include "services/InfoUtils.h"
#include "ui/NoNetworkLayer.h"
#include "ui/PopupLayer.h"

namespace app_test {
namespace {

// Where the store keeps the player's level.
const char* const kNowLevelKey = "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C";

// The language the module sees, for the life of the object.
class Language {
public:
    // Sets the variable and keeps the old value as a copy, because a later setenv may overwrite
    // the storage getenv points to. An empty _old means there was nothing to put back, so the
    // destructor unsets the variable.
    explicit Language(const char* code) {
        if (const char* old = std::getenv("PEBBLIX_LANGUAGE")) _old = old;
        setenv("PEBBLIX_LANGUAGE", code, 1);
    }
    ~Language() {
        if (_old.empty()) unsetenv("PEBBLIX_LANGUAGE");
        else setenv("PEBBLIX_LANGUAGE", _old.c_str(), 1);
    }

private:
    std::string _old;
};

// Gives the bare file name of the texture on the scene's child at this index, or an empty string
// when that child is no sprite or has no texture. A path without a slash comes back whole, since
// npos + 1 wraps to 0.
std::string pictureOf(engine::Node* scene, int child) {
    auto* sprite = dynamic_cast<engine::Sprite*>(scene->getChildren().at(static_cast<std::size_t>(child)));
    if (sprite == nullptr || sprite->getTexture() == nullptr) return {};
    const std::string& path = sprite->getTexture()->getPath();
    return path.substr(path.rfind('/') + 1);
}

// The entrance lasts 3 seconds, 180 frames at 60 a second. The loop ends 131 frames after
// replaceScene, still inside it, so no request may have gone out; the 60 frames that follow bring
// the total to 191, past its end.
TEST_F(AppTest, TheLoadingLineGainsADotEveryHalfSecondAndTheRequestWaitsForTheEntrance) {
    int requests = 0;
    engine::NetworkActivity::setRequestObserver([&requests](const std::string& url, const std::vector<char>&) {
        if (url.find("/pebblix/status.do") != std::string::npos) ++requests;
    });
    // An empty scene runs first so that replaceScene has something to make the transition from.
    director()->runWithScene(engine::Scene::create());
    frames(1);
    LoadingScene* loading = LoadingScene::create();
    // Holds a reference of the test's own, so the label can still be read through the pointer
    // whatever the director does with the scene.
    const engine::RefPtr<LoadingScene> keep(loading);
    director()->replaceScene(loading, 3.f);
    frames(1);
    std::vector<std::string> seen{loading->loadingLabel()->getString()};
    // Only the gaps between changes are checked, not the frame of the first dot. Four changes 30
    // frames apart fit into 130 frames when the first comes between frames 11 and 40.
    std::vector<int> changedAt;
    for (int frame = 1; frame <= 130; ++frame) {
        frames(1);
        if (loading->loadingLabel()->getString() != seen.back()) {
            seen.push_back(loading->loadingLabel()->getString());
            changedAt.push_back(frame);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "Loading.", "Loading..", "Loading...", "Loading"}));
    ASSERT_EQ(changedAt.size(), 4u);
    for (std::size_t i = 1; i < changedAt.size(); ++i) EXPECT_EQ(changedAt[i] - changedAt[i - 1], 30);
    EXPECT_EQ(requests, 0) << "the request went out during the entrance transition";
    frames(60);
    EXPECT_EQ(requests, 1);
}

// One reply and where it must lead. The menu rows store level 4 as well, so it is the reply that
// keeps the player out of the level. Index 700 lies past the end and opens 615; level -1 means
// there is no level to check.
struct StartCase {
    const char* name;
    bool ok;
    const char* body;
    int storedLevel;    // the player's level index
    const char* scene;  // where the game goes
    int level;          // the level opened, when it is one
};

TEST_F(AppTest, TheStatusReplyLeadsToTheMenuOrToThePlayersLevel) {
    const StartCase cases[] = {
        {"failed request", false, "", 4, "MenuScene", -1},
        {"every money feature off", true, R"({"status":"1"})", 4, "MenuScene", -1},
        {"not an object", true, "[1]", 4, "MenuScene", -1},
        {"full function on", true, R"({"status":"0"})", 4, "GameScene", 4},
        {"beyond the last level", true, R"({"status":"0","gss":"0"})", 700, "GameScene", 615},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old app must be gone before its folder is wiped and before the next one is built:
        // the assignment below would otherwise construct the new app while the old one still
        // lived. The empty folder keeps one case's stored level from reaching the next.
        app.reset();
        std::filesystem::remove_all(writable.root());
        std::filesystem::create_directories(writable.root());
        app = std::make_unique<AppSimulation>([this] {
            AppSimulation::Options options;
            options.writablePath = writable.path();
            options.offline = true;
            return options;
        }());
        ASSERT_TRUE(VeskoLibrary::InfoUtils::setStringForKey("Base", kNowLevelKey, std::to_string(c.storedLevel)));
        LoadingScene* loading = LoadingScene::create();
        director()->runWithScene(loading);
        frames(1);
        audioCalls();
        // Hands the reply over directly, so each case chooses its own result without a server. It
        // comes before runUntilIdle, which lets the offline reply arrive second.
        loading->onStatusReply(c.ok, c.body);
        // The offline reply of the real request comes after and changes nothing.
        ASSERT_TRUE(app->runUntilIdle());
        EXPECT_EQ(app->sceneName(), c.scene);
        if (c.level >= 0) {
            EXPECT_EQ(app->level().scene()->board.level, c.level);
        }
        ASSERT_TRUE(audio()->isMusicPlaying());
        EXPECT_EQ(audio()->getMusicFile(), "bgm.mp3");
        // However many volume calls were made, each must have set 0.3; their number is left open.
        for (const engine::AudioCall& call : audio()->getCalls()) {
            if (call.kind == engine::AudioCall::Kind::SetMusicVolume) {
                EXPECT_FLOAT_EQ(call.volume, 0.3f);
            }
        }
    }
}

TEST_F(AppTest, WithoutANetworkAFailedRequestLeavesTheNoNetworkWindowOnTheLoadingScene) {
    // The probe makes the difference to the "failed request" case above: the same failed reply
    // leads to the menu there, but here it must keep the loading scene and open the window. It has
    // to be in place before the reply is handled, and is cleared before the checks.
    AssistantUtils::setNetworkProbe([] { return false; });
    LoadingScene* loading = LoadingScene::create();
    director()->runWithScene(loading);
    frames(1);
    loading->onStatusReply(false, "");
    frames(10);
    AssistantUtils::setNetworkProbe({});
    EXPECT_EQ(app->sceneName(), "LoadingScene");
    EXPECT_NE(dynamic_cast<NoNetworkLayer*>(PopupLayer::topDialog(loading)), nullptr);
    EXPECT_FALSE(audio()->isMusicPlaying());
}

TEST_F(AppTest, ThePicturesFollowTheLanguage) {
    for (const auto& [code, launch, title] : {std::tuple{"en", "LaunchScreen.jpg", "menu-title-en.png"},
                                              std::tuple{"zh", "LaunchScreenCN.jpg", "menu-title-cn.png"}}) {
        SCOPED_TRACE(code);
        // Must stand before both create calls, as the pictures are read straight after creation
        // without running a frame. It ends with each pass, so the old language is back before the
        // next one is set.
        const Language language(code);
        const engine::RefPtr<LoadingScene> loading(LoadingScene::create());
        EXPECT_EQ(pictureOf(loading.get(), 0), launch);
        const engine::RefPtr<MenuScene> menu(MenuScene::create());
        EXPECT_EQ(pictureOf(menu.get(), 0), "menu-bg.jpg");
        EXPECT_EQ(pictureOf(menu.get(), 2), title);
    }
}

TEST_F(AppTest, TheMenuSettingsButtonSitsHigherOnScreensThatAreNotTall) {
    for (const auto& [width, height, raise] : {std::tuple{1080.f, 2338.f, 0.f}, std::tuple{1080.f, 1920.f, 80.f}}) {
        SCOPED_TRACE(height);
        director()->setFrameSize(width, height);
        // With the height fixed at 2338, the width follows the screen's shape: 1080 x 2338 stays
        // 1080 wide, while 1080 x 1920 becomes about 1315. The settings button is then expected at
        // y 2188 on the tall screen and 2268 on the other. The menu is created afterwards because
        // its layout depends on this area.
        director()->setDesignResolutionSize(1080.f, 2338.f, engine::ResolutionPolicy::FIXED_HEIGHT);
        const engine::Size area = director()->getVisibleSize();
        const engine::RefPtr<MenuScene> menu(MenuScene::create());
        const engine::Control* setting = menu->buttonHandlers().button("settingBtnTouchUpInside");
        ASSERT_NE(setting, nullptr);
        EXPECT_FLOAT_EQ(setting->getPositionX(), area.width - 82.f);
        EXPECT_FLOAT_EQ(setting->getPositionY(), area.height - 150.f + raise);
        const engine::Control* start = menu->buttonHandlers().button("startBtnTouchUpInside");
        ASSERT_NE(start, nullptr);
        EXPECT_FLOAT_EQ(start->getPositionX(), area.width / 2);
        EXPECT_FLOAT_EQ(start->getPositionY(), 486.f);
        EXPECT_EQ(start->getContentSize(), engine::Size(612.f, 172.f));
    }
}

TEST_F(AppTest, TheMenuButtonsClickAndOpenTheirDialog) {
    MenuScene* menu = MenuScene::create();
    director()->runWithScene(menu);
    frames(1);
    EXPECT_TRUE(bridge().isBannerVisible());
    EXPECT_EQ(AppSimulation::visibleTexts(menu), std::vector<std::string>{"Start"});
    // Drops the sounds made so far, so that the first press below is compared with its own click
    // alone.
    app->level().takeSounds();

    for (const auto& [handler, dialog] : {std::pair{"settingBtnTouchUpInside", "SimpleSettingLayer"},
                                          std::pair{"startBtnTouchUpInside", "LevelSelectLayer"}}) {
        SCOPED_TRACE(handler);
        ASSERT_EQ(app->press(handler, 0), AppSimulation::Press::Done);
        EXPECT_EQ(app->level().takeSounds(), std::vector<std::string>{"click"});
        ASSERT_NE(PopupLayer::topDialog(menu), nullptr);
        EXPECT_EQ(PopupLayer::topDialog(menu)->dialogClassName(), dialog);
        EXPECT_EQ(PopupLayer::topDialog(menu)->getParent(), menu);
        // Takes the dialog away so that the next pass finds its own dialog on top, not this one.
        PopupLayer::topDialog(menu)->removeFromParent();
    }
    // The second argument counts from 0 among the buttons with this handler; the menu has a single
    // start button, so 1 finds none.
    EXPECT_EQ(app->press("startBtnTouchUpInside", 1), AppSimulation::Press::NoHandler);
}

}  // namespace
}  // namespace app_test
