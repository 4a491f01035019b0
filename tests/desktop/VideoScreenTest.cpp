// The video screen of the desktop runner: while the stand-in bridge plays a
// rewarded video, the screen shows "Advertisement" and the seconds left, takes
// every tap, and goes when the video ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/VideoScreen.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "services/PlatformBridgeDesktop.h"
#include "sim/Headless.h"
#include "support/TempDir.h"
#include "ui/ScreenshotSupport.h"

namespace {

using VeskoLibrary::DesktopPlatformBridge;

// Plays a rewarded video through the shared bridge and checks the screen that appears in the
// running scene for it. A test calls videoLoad, steps one frame so that the video is ready, then
// calls videoShow; from there time passes only through frames(), at 1/60 s a step. The bridge and
// the director are singletons, so SetUp and TearDown both reset the bridge, and TearDown also
// takes the video listener off. The screen is looked up afresh for each check, because it comes
// and goes with the video.
class VideoScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Headless::Options options;
        options.writablePath = writable.path();
        Headless::setUp(options);
        bridge().reset();
        // With no load delay, the one frame stepped after videoLoad is enough to make the video
        // ready.
        bridge().setVideoLoadDelay(0.f);
        desktop::VideoScreen::install();
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frames(1);
    }
    void TearDown() override {
        bridge().setVideoListener(nullptr);
        bridge().reset();
        director()->reset();
    }
    static DesktopPlatformBridge& bridge() { return *DesktopPlatformBridge::getInstance(); }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director()->step(1.f / 60.f);
    }
    static void call(const std::string& method) {
        std::string result;
        bridge().callStaticMethod("PellUtils", method, "()V", {}, result);
    }
    // Gives null both when no child has the name and when that child is another type, so null
    // serves as the sign that the screen is gone.
    desktop::VideoScreen* screen() const {
        return dynamic_cast<desktop::VideoScreen*>(scene->getChildByName(desktop::VideoScreen::kName));
    }
    // Looks at direct children only and keeps their order, so the title comes first and the count
    // last.
    static std::vector<std::string> texts(engine::Node* node) {
        std::vector<std::string> out;
        for (engine::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child)) out.push_back(label->getString());
        return out;
    }

    testsupport::TempDir writable{"pebblix-video-screen"};
    engine::Scene* scene = nullptr;
};

TEST_F(VideoScreenTest, CountsDownOverEverythingTakesTapsAndGoesWhenTheVideoEnds) {
    int taps = 0;
    engine::Button* button = engine::Button::create();
    button->setContentSize(engine::Size(400, 400));
    button->setPosition(director()->getVisibleSize().width / 2, 600);
    button->addTargetWithActionForControlEvents([&taps](engine::Ref*, engine::Control::EventType) { ++taps; },
                                                engine::Control::TOUCH_UP_INSIDE);
    scene->addChild(button, 5000);
    const auto tapButton = [&] {
        const engine::Vec2 at = button->getPosition();
        director()->getEventDispatcher()->handleTouchBegin(at.x, at.y);
        director()->getEventDispatcher()->handleTouchEnd(at.x, at.y);
        frames(1);
    };
    // This tap proves that the button works, so an unchanged count later means that the tap was
    // held back.
    tapButton();
    ASSERT_EQ(taps, 1);

    call("videoLoad");
    frames(1);
    ASSERT_TRUE(bridge().isVideoReady());
    EXPECT_EQ(screen(), nullptr);
    call("videoShow");
    // No frame is stepped since videoShow: the call itself must have added the screen.
    ASSERT_NE(screen(), nullptr);
    EXPECT_GT(screen()->getLocalZOrder(), button->getLocalZOrder());
    EXPECT_EQ(screen()->getContentSize(), director()->getVisibleSize());
    EXPECT_EQ(texts(screen()), (std::vector<std::string>{"Advertisement", "3"}));
    // Drawn into build/screenshots/video-screen.png: the title and the count show in white.
    const engine::Canvas picture = screenshot_support::shoot(scene, director()->getVisibleSize(), "video-screen");
    for (engine::Node* label : screen()->getChildren()) {
        auto* text = dynamic_cast<engine::Label*>(label);
        if (text == nullptr) continue;
        // The middle of a glyph can be a hole or a gap, so one white sample per label is enough.
        int white = 0;
        for (const engine::Label::Glyph& g : text->getGlyphs()) {
            const engine::Color4B c =
                screenshot_support::pixelAt(picture, text, engine::Vec2(g.rect.getMidX(), g.rect.getMidY()));
            white += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
        }
        EXPECT_GT(white, 0) << text->getString() << " is not drawn";
    }

    frames(70);  // 1.17 s in
    // 70 frames are 1.17 s, which leaves 1.83 s of the three; the count is rounded up to 2.
    EXPECT_EQ(screen()->secondsShown(), 2);
    EXPECT_EQ(texts(screen()).back(), "2");
    tapButton();
    EXPECT_EQ(taps, 1) << "a tap during the video reached the game";

    // With the frame spent in tapButton this makes 70 + 1 + 130 = 201 frames, or 3.35 s.
    frames(130);  // past 3 s: the video has ended
    EXPECT_FALSE(bridge().isVideoPlaying());
    EXPECT_EQ(screen(), nullptr);
    tapButton();
    EXPECT_EQ(taps, 2);
}

TEST_F(VideoScreenTest, AVideoEndedEarlyTakesItsScreenAlong) {
    // With a negative delay the video has no end of its own: the screen reports -1 seconds and
    // still stands after 600 frames (10 s), until finishShownVideo ends it.
    bridge().setRewardDelay(-1.f);
    call("videoLoad");
    frames(1);
    call("videoShow");
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->secondsShown(), -1);
    frames(600);
    EXPECT_NE(screen(), nullptr);
    EXPECT_TRUE(bridge().finishShownVideo());
    EXPECT_EQ(screen(), nullptr);
}

}  // namespace
