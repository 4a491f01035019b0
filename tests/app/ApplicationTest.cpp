// The application object: what launch sets up and in which turn, and the
// background and foreground rules for the frame loop and the audio.
#include "app/AppFixture.h"

#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/Texture2D.h"
#include "engine/platform/FileUtils.h"
#include "player/AssistantUtils.h"
#include "services/audio/VeskoAudioEngine.h"

namespace app_test {
namespace {

using Kind = engine::AudioCall::Kind;

// Checks the state right after launch and again one frame later, because part of the set-up is
// posted to the engine thread.
TEST_F(AppTest, LaunchSetsUpTheEngineAndPostsTheSoundSwitches) {
    AssistantUtils::setSoundAvailable(false);
    // A player who has had an envelope and switched reminders off: a re-plan cancels them.
    AssistantUtils::changeHongBao(0.5f);
    AssistantUtils::setNotificationAvailable(false);
    bridge().clearCalls();
    // Set to the opposite of the stored switch, so that the change to off after the first frame
    // can only come from launch.
    VeskoAudioEngine::getInstance()->setEffectsEnable(true);

    ASSERT_TRUE(Application::start()->applicationDidFinishLaunching());
    EXPECT_EQ(director()->getViewTitle(), "Pebblix");
    EXPECT_FLOAT_EQ(director()->getAnimationInterval(), 1.f / 60.f);
    EXPECT_FLOAT_EQ(director()->getVisibleSize().height, 2338.f);
    const std::vector<std::string> paths = engine::FileUtils::getInstance()->getSearchPaths();
    // Stops the test here if the list is short, since entries 0 and 5 are read next.
    ASSERT_GE(paths.size(), 6u);
    EXPECT_NE(paths[0].find("android"), std::string::npos);
    EXPECT_NE(paths[5].find("sound"), std::string::npos);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("texturegame.plist"));
    const engine::Texture2D::CompressedSettings& textures = engine::Texture2D::compressedSettings();
    EXPECT_TRUE(textures.premultipliedAlpha);
    EXPECT_NE(textures.key, (std::array<uint32_t, 4>{}));
    // The calls were cleared just before launch, so this one cancel belongs to the re-plan that
    // launch makes.
    EXPECT_EQ(bridge().callCount("cancelLocalNotification"), 1);

    // The sound switches wait for the engine thread; the loading scene for the first frame.
    EXPECT_TRUE(VeskoAudioEngine::getInstance()->isEffectsEnable());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    frames(1);
    EXPECT_FALSE(VeskoAudioEngine::getInstance()->isEffectsEnable());
    EXPECT_TRUE(VeskoAudioEngine::getInstance()->isBackgroundMusicEnable());
    EXPECT_NE(dynamic_cast<LoadingScene*>(director()->getRunningScene()), nullptr);
}

// Follows the audio calls frame by frame: nothing on the return itself, then music and effects
// resume, effects pause, effects resume, and a fourth frame adds nothing.
TEST_F(AppTest, BackgroundPausesAtOnceAndForegroundResumesInThreeTurns) {
    ASSERT_TRUE(app->launch()) << app->activity();
    ASSERT_NE(dynamic_cast<MenuScene*>(director()->getRunningScene()), nullptr);
    ASSERT_TRUE(audio()->isMusicPlaying());
    // An envelope and reminders switched off make the re-plan on return visible as a cancel call.
    AssistantUtils::changeHongBao(0.5f);
    AssistantUtils::setNotificationAvailable(false);
    bridge().clearCalls();
    // Empties the record of launch's audio calls; each later look then holds only what came since
    // the one before.
    audioCalls();

    app->background();
    EXPECT_EQ(audioCalls(), (std::vector<Kind>{Kind::PauseMusic, Kind::PauseAllEffects}));
    EXPECT_FALSE(director()->isAnimating());
    // The simulation is still asked for three frames, but the director must count none of them.
    const uint64_t before = director()->getTotalFrames();
    frames(3);
    EXPECT_EQ(director()->getTotalFrames(), before) << "the frame loop runs in the background";

    app->foreground();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_EQ(bridge().callCount("cancelLocalNotification"), 1) << "the re-plan waits for nothing";
    EXPECT_TRUE(audioCalls().empty());
    frames(1);
    EXPECT_EQ(audioCalls(), (std::vector<Kind>{Kind::ResumeMusic, Kind::ResumeAllEffects}));
    frames(1);
    EXPECT_EQ(audioCalls(), (std::vector<Kind>{Kind::PauseAllEffects}));
    frames(1);
    EXPECT_EQ(audioCalls(), (std::vector<Kind>{Kind::ResumeAllEffects}));
    // One frame more than the resume needs, to show that the sequence has ended and does not
    // repeat.
    frames(1);
    EXPECT_TRUE(audioCalls().empty());
    EXPECT_TRUE(audio()->isMusicPlaying());
}

}  // namespace
}  // namespace app_test
