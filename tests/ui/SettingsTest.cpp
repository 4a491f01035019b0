// The settings screens: opening one changes nothing stored, the music and
// sound switches (sound off is silent, on clicks), the settings window's rows
// with and without the money features and a login, logout and the windows
// opened over the settings window.
#include "ui/ScreensFixture.h"

#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "services/CommonUtils.h"
#include "services/NumberTexts.h"
#include "ui/LevelSelectLayer.h"
#include "ui/PellControlSwitch.h"
#include "ui/SettingLayer.h"

namespace level_test {
namespace {

// Drives the settings screens by tapping their switches or invoking their handlers by name, and
// checks the result in the stored flags of AssistantUtils, in the audio engine's switches and in
// the recorded audio calls. Each test creates a screen, adds it to the fixture's scene and then
// looks at its switches, labels, buttons or the list of open dialogs. The flags are shared by the
// screens of a test, so those a screen depends on are set before it is created.
class SettingsTest : public ScreensTest {
protected:
    // Calls of the audio record since the last look.
    std::vector<engine::AudioCall> calls() { return audio->takeCalls(); }
    // Searches depth first below root; root itself is not compared. The text must match exactly,
    // and visibility is not looked at, so a hidden label counts as present.
    static bool hasLabel(engine::Node* root, const std::string& text) {
        for (engine::Node* child : root->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child); label && label->getString() == text) return true;
            if (hasLabel(child, text)) return true;
        }
        return false;
    }
};

// Music and sound always get opposite values, so a screen that took one flag for the other would
// fail in all four passes.
TEST_F(SettingsTest, OpeningAScreenShowsTheStoredFlagsAndChangesNothing) {
    for (bool music : {false, true}) {
        for (bool simple : {false, true}) {
            SCOPED_TRACE(testing::Message() << "music " << music << " simple " << simple);
            AssistantUtils::setMusicAvailable(music);
            AssistantUtils::setSoundAvailable(!music);
            // Empties the audio record of what the setters above may have caused.
            calls();
            // The casts give both branches the same pointer type, which the conditional needs.
            SettingSwitchesLayer* screen = simple ? static_cast<SettingSwitchesLayer*>(SimpleSettingLayer::create())
                                                  : static_cast<SettingSwitchesLayer*>(SettingLayer::create());
            ASSERT_NE(screen, nullptr);
            scene->addChild(screen);
            frames(2);
            EXPECT_EQ(screen->musicSwitch()->isOn(), music);
            EXPECT_EQ(screen->soundSwitch()->isOn(), !music);
            EXPECT_EQ(AssistantUtils::getMusicAvailable(), music);
            EXPECT_EQ(AssistantUtils::getSoundAvailable(), !music);
            // Bringing the switches to the stored state must not run the path of a player's
            // change, which clicks.
            EXPECT_EQ(count(sounds(), "click"), 0);
            screen->removeFromParent();
        }
    }
}

// Invokes the handler twice without moving the switch. The first call must give off and the second
// on, so the test relies on sound being on at the start.
TEST_F(SettingsTest, SoundOffIsSilentAndSoundOnClicks) {
    SimpleSettingLayer* screen = SimpleSettingLayer::create();
    scene->addChild(screen);
    frames(1);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        calls();
        ASSERT_TRUE(screen->invokeHandler("soundSwitchValueChange"));
        EXPECT_EQ(AssistantUtils::getSoundAvailable(), on);
        EXPECT_EQ(VeskoAudioEngine::getInstance()->isEffectsEnable(), on);
        // The volume is set before the click plays.
        float volume = -1.f;
        int clicks = 0;
        // Walks the calls in order and keeps the latest volume, so the check at the click sees the
        // volume it played under. With sound on, a click before any volume call would compare -1
        // with 1 and fail.
        for (const engine::AudioCall& call : calls()) {
            if (call.kind == engine::AudioCall::Kind::SetEffectsVolume) volume = call.volume;
            if (call.kind == engine::AudioCall::Kind::PlayEffect && call.file == "click.mp3") {
                ++clicks;
                EXPECT_EQ(volume, on ? 1.f : VeskoAudioEngine::kMutedEffectsVolume);
            }
        }
        // One click is expected with sound off too: the silence comes from the muted volume, not
        // from leaving the call out.
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(SettingsTest, TheMusicSwitchClicksAndSwitchesTheStoredFlagAndTheMusic) {
    SettingLayer* screen = SettingLayer::create();
    scene->addChild(screen);
    frames(1);
    for (bool on : {false, true}) {
        // A real tap on the switch.
        tapAt(centreOf(screen->musicSwitch()));
        EXPECT_EQ(screen->musicSwitch()->isOn(), on);
        EXPECT_EQ(AssistantUtils::getMusicAvailable(), on);
        EXPECT_EQ(VeskoAudioEngine::getInstance()->isBackgroundMusicEnable(), on);
        // One click in each pass, not a running total: sounds() must give only what was played
        // since it was last asked.
        EXPECT_EQ(count(sounds(), "click"), 1);
    }
}

TEST_F(SettingsTest, TheSettingsWindowShowsPictureAndBalancesOnlyWithAMoneyFeature) {
    // The row offsets are sums of the heights between the back button and the switches: Plain
    // gives 44 + 210 = 254 and HongBao 829. BothLoggedOut has another 180 + 100 before the final
    // 210, so 829 + 280 = 1109.
    struct Case {
        const char* name;
        bool hongBao;
        bool invite;
        bool login;
        float rowBelowBack;  // the switch row, under the back button
        std::vector<std::string> buttons;
    } cases[] = {
        // A stored code alone is no login while the invite feature is off.
        {"Plain", false, false, true, 44.f + 210.f, {"levelSelectBtnTouchUpInside"}},
        {"HongBao", true, false, false, 159.f + 190.f + 170.f + 100.f + 210.f, {"levelSelectBtnTouchUpInside"}},
        {"InviteLoggedIn", false, true, true, 159.f + 190.f + 180.f + 100.f + 210.f,
         {"logoutBtnTouchUpInside", "levelSelectBtnTouchUpInside"}},
        {"BothLoggedOut", true, true, false, 159.f + 190.f + 170.f + 100.f + 180.f + 100.f + 210.f,
         {"levelSelectBtnTouchUpInside"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssistantUtils::setFullFunc(c.hongBao || c.invite);
        AssistantUtils::setGameHongBaoFunc(c.hongBao);
        AssistantUtils::setInviteHongBaoFunc(c.invite);
        AssistantUtils::setUserCode(c.login ? "U123" : "");
        // The name and the balance are set in every case, so a missing label shows that the window
        // left it out, not that there was nothing to show.
        AssistantUtils::setUserName("Pebbles");
        AssistantUtils::setInviteHongBao(12.5f);
        // Makes sure the setters really gave the feature mix of this case before the layout is
        // judged by it.
        ASSERT_EQ(AssistantUtils::canGameHongBaoFunc(), c.hongBao);
        ASSERT_EQ(AssistantUtils::canInvite(), c.invite);
        SettingLayer* screen = SettingLayer::create();
        scene->addChild(screen);
        // The back button's height, from which the rows are measured downwards. With a height of
        // 1920 and no full screen it is 1920 - 70 - 10 = 1840, and the Plain row stands at 1840 -
        // 254 = 1586.
        const float back = screen->getContentSize().height - 70.f -
                           (VeskoLibrary::CommonUtils::isFullScreen()
                                ? VeskoLibrary::CommonUtils::fullScreenMarginTopCompact()
                                : 10.f);
        EXPECT_FLOAT_EQ(screen->musicSwitch()->getPositionY(), back - c.rowBelowBack);
        // 304 for music and 772 for sound, the same in all cases: the features move the row only
        // up or down.
        EXPECT_FLOAT_EQ(screen->musicSwitch()->getPositionX(), 540.f - 256.f + 20.f);
        EXPECT_FLOAT_EQ(screen->soundSwitch()->getPositionX(), 540.f + 212.f + 20.f);
        // The whole list is compared in order, so an extra button fails as well as a missing one,
        // and logout has to come before level select.
        std::vector<std::string> handlers{"closeBtnTouchUpInside", "musicSwitchValueChange", "soundSwitchValueChange"};
        handlers.insert(handlers.end(), c.buttons.begin(), c.buttons.end());
        EXPECT_EQ(screen->handlerNames(), handlers);
        // The name needs either feature but no login: HongBao and BothLoggedOut expect it with an
        // empty user code.
        EXPECT_EQ(hasLabel(screen, "Pebbles"), c.hongBao || c.invite);
        // The balance follows the invite feature alone, so BothLoggedOut shows it while HongBao
        // does not.
        EXPECT_EQ(hasLabel(screen, number_texts::withMoney("MoneyWithUnit", 12.5f)), c.invite);
        screen->removeFromParent();
    }
}

TEST_F(SettingsTest, LogoutForgetsThePlayerAndClosesTheSettingsWindow) {
    AssistantUtils::setFullFunc(true);
    AssistantUtils::setInviteHongBaoFunc(true);
    AssistantUtils::setUserCode("U123");
    AssistantUtils::setInviteHongBao(30.f);
    SettingLayer* screen = SettingLayer::create();
    int closed = 0;
    // Counts runs of the window's close callback. It must stay at 0, because a logout closes the
    // window without calling it.
    screen->closeCallback = [&closed] { ++closed; };
    scene->addChild(screen);
    frames(1);
    ASSERT_TRUE(screen->invokeHandler("logoutBtnTouchUpInside"));
    ASSERT_EQ(dialogs(), (std::vector<std::string>{"SettingLayer", "LogoutLayer"}));
    // Cancel only closes the confirmation.
    ASSERT_TRUE(top<LogoutLayer>()->invokeHandler("closeBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"SettingLayer"});
    EXPECT_TRUE(AssistantUtils::isLogin());

    // The settings window outlived the cancelled confirmation, so the same pointer can open a
    // second one.
    ASSERT_TRUE(screen->invokeHandler("logoutBtnTouchUpInside"));
    ASSERT_TRUE(top<LogoutLayer>()->invokeHandler("logoutBtnTouchUpInside"));
    EXPECT_FALSE(AssistantUtils::isLogin());
    EXPECT_EQ(AssistantUtils::getUserCode(), "");
    EXPECT_EQ(AssistantUtils::getInviteHongBao(), 0.f);
    // The confirmed logout closes both the confirmation and the settings window beneath it, so
    // screen is not used from here on.
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(closed, 0);
    // One click for each of the four handlers invoked: logout, cancel, logout, confirm.
    EXPECT_EQ(count(sounds(), "click"), 4);
    frames(1);
}

TEST_F(SettingsTest, TheLevelSelectAndTheSmallPanelOpenOverTheWindowsThatOfferThem) {
    // Opens the window through the scene's own settings button handler instead of creating it, so
    // the path from the game is covered too.
    scene->settingBtnTouchUpInside(scene->hud.settingButton, PopupLayer::kTouchUpInside);
    ASSERT_EQ(dialogs(), std::vector<std::string>{"SettingLayer"});
    ASSERT_TRUE(top<SettingLayer>()->invokeHandler("levelSelectBtnTouchUpInside"));
    ASSERT_EQ(dialogs(), (std::vector<std::string>{"SettingLayer", "LevelSelectLayer"}));
    ASSERT_TRUE(top<LevelSelectLayer>()->invokeHandler("settingBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"SettingLayer", "LevelSelectLayer", "SimpleSettingLayer"}));
    // Index 1 is the LevelSelectLayer of the list just checked: the small panel is its child, not
    // a child of the scene.
    EXPECT_EQ(top<SimpleSettingLayer>()->getParent(), PopupLayer::openDialogs(scene)[1]);
    // Each closes on its own, the lower ones staying.
    ASSERT_TRUE(top<SimpleSettingLayer>()->invokeHandler("closeBtnTouchUpInside"));
    ASSERT_TRUE(top<LevelSelectLayer>()->invokeHandler("closeBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"SettingLayer"});
    frames(1);
}

}  // namespace
}  // namespace level_test
