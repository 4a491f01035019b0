/*
 * Drives the service classes against a bridge that stands in for the Java part, and checks both
 * what they ask of it and what comes back. The first test uses a bridge with one fixed answer; the
 * others use the desktop bridge, which checks signatures, records accepted calls and plays out
 * videos and logins. Its delays pass only while the tests run frames, so a test sets delays and
 * outcomes first, makes the call and then steps time. The record of calls shows what reached the
 * Java side, in order.
 */
#include "engine/base/Types.h"
#include "services/AdUtils.h"
#include "services/NativeAds.h"
#include "services/PlatformBridgeCommon.h"
#include "services/ShareUtils.h"
#include "services/bridge/BridgeFixture.h"

namespace {

using bridgetest::BridgeFixture;
using bridgetest::FixedAnswerBridge;
using VeskoLibrary::DesktopPlatformBridge;
using VeskoLibrary::JavaArgument;
using VeskoLibrary::VideoAds;

// Stores -1 for a result other than 0, so an unexpected result shows up as a wrong placement in
// the comparisons.
struct Rewards : VeskoLibrary::VideoAdsDelegate {
    void onCompleted(int result, int placement) override { placements.push_back(result == 0 ? placement : -1); }
    std::vector<int> placements;
};

struct Logins : VeskoLibrary::LoginDelegate {
    void loginSucceed(const char* code) override { answers.push_back(code); }
    void loginFailed() override { answers.push_back("failed"); }
    void loginCancelled() override { answers.push_back("cancelled"); }
    std::vector<std::string> answers;
};

using Bridge = BridgeFixture;

TEST_F(Bridge, TextAnswersMeanYesOnlyWhenExactlyOne) {
    FixedAnswerBridge fixed;
    VeskoLibrary::PlatformBridge::setInstance(&fixed);
    // Near misses such as "11", " 1" and "true" rule out a prefix match, trimming and looser ideas
    // of yes.
    for (const char* answer : {"1", "true", "11", "", "0", " 1"}) {
        fixed.answer = answer;
        const bool yes = std::string(answer) == "1";
        EXPECT_EQ(VideoAds::isReady(), yes) << '"' << answer << '"';
        EXPECT_EQ(VeskoLibrary::LoginUtils::available(), yes) << '"' << answer << '"';
    }
    EXPECT_EQ(fixed.calls.front(), "PellUtils.videoIsReady");
    fixed.answer = "3.1.4";
    EXPECT_EQ(VeskoLibrary::PlatformBridgeCommon::getAppVersion(), "3.1.4");

    fixed.found = false;  // a Java part without these methods
    // The answer is set to "1" on purpose: a no can then come only from the failed call. The
    // version falls back to "1.0", not to this text.
    fixed.answer = "1";
    EXPECT_FALSE(VideoAds::isReady());
    EXPECT_FALSE(VeskoLibrary::LoginUtils::available());
    EXPECT_EQ(VeskoLibrary::PlatformBridgeCommon::getAppVersion(), "1.0");
}

// A call is accepted only if class, method, signature and arguments all fit.
// cancelLocalNotification is known under two signatures, with and without a name, while getVersion
// with a void signature is refused.
TEST_F(Bridge, OnlyTheHelpersMethodTableIsKnown) {
    std::string result;
    auto& d = desktop();
    EXPECT_TRUE(d.callStaticMethod("PellUtils", "getVersion", "()Ljava/lang/String;", {}, result));
    EXPECT_EQ(result, "1.0.0");
    EXPECT_TRUE(d.callStaticMethod("PellUtils", "cancelLocalNotification", "()V", {}, result));
    EXPECT_TRUE(d.callStaticMethod("PellUtils", "cancelLocalNotification", "(Ljava/lang/String;)V",
                                   {std::string("a")}, result));
    const size_t known = d.calls().size();
    EXPECT_FALSE(d.callStaticMethod("Other", "getVersion", "()Ljava/lang/String;", {}, result));
    EXPECT_FALSE(d.callStaticMethod("PellUtils", "getVersion", "()V", {}, result));
    EXPECT_FALSE(d.callStaticMethod("PellUtils", "noSuchMethod", "()V", {}, result));
    // The signature asks for a string and a boolean: first the boolean is left out, then a number
    // stands where the string belongs.
    EXPECT_FALSE(d.callStaticMethod("PellUtils", "wechatShare", "(Ljava/lang/String;Z)V", {std::string("x")}, result));
    EXPECT_FALSE(d.callStaticMethod("PellUtils", "wechatShare", "(Ljava/lang/String;Z)V", {1, true}, result));
    EXPECT_EQ(d.calls().size(), known);  // refused calls leave no record

    // The two versions tell the sources apart: "1.0" is the caller's own fallback, while "1.0.0"
    // is what the desktop bridge answers by default.
    d.setMethodMissing("getVersion", true);
    EXPECT_EQ(VeskoLibrary::PlatformBridgeCommon::getAppVersion(), "1.0");
    d.setAppVersion("2.0");
    d.setMethodMissing("getVersion", false);
    EXPECT_EQ(VeskoLibrary::PlatformBridgeCommon::getAppVersion(), "2.0");
}

TEST_F(Bridge, VideoBecomesReadyAfterTheLoadDelayAndRewardsAfterTheRewardDelay) {
    Rewards listener;
    VideoAds::addDelegate(&listener);
    desktop().setVideoLoadDelay(1.f);
    desktop().setRewardDelay(2.f);

    VideoAds::show(3);  // nothing loaded: nothing plays
    EXPECT_FALSE(desktop().isVideoPlaying());

    VideoAds::load();
    EXPECT_FALSE(VideoAds::isReady());
    // With a delay of 1 s, 58 frames (about 0.97 s) are too few and 62 (about 1.03 s) are enough.
    // The reward below is bracketed the same way, by 118 and 122 frames around 2 s.
    frames(58);
    EXPECT_FALSE(VideoAds::isReady());
    frames(4);
    EXPECT_TRUE(VideoAds::isReady());

    VideoAds::show(3);
    EXPECT_FALSE(VideoAds::isReady());  // the shown video is used up
    EXPECT_TRUE(desktop().isVideoPlaying());
    frames(118);
    EXPECT_TRUE(listener.placements.empty());
    frames(4);
    EXPECT_EQ(listener.placements, std::vector<int>{3});
    EXPECT_FALSE(desktop().isVideoPlaying());
    // More than three further seconds show that one video gives one reward and that the timer does
    // not repeat.
    frames(200);
    EXPECT_EQ(listener.placements.size(), 1u);
}

TEST_F(Bridge, VideoOutcomesCanBeSet) {
    Rewards listener;
    VideoAds::addDelegate(&listener);
    desktop().setVideoLoadDelay(0.f);

    desktop().setVideoFill(false);  // no video to be had
    VideoAds::load();
    // Five seconds with a load delay of 0: without fill, waiting does not help.
    frames(300);
    EXPECT_FALSE(VideoAds::isReady());

    desktop().setVideoFill(true);
    VideoAds::load();
    EXPECT_TRUE(VideoAds::isReady());  // a load delay of 0 makes it ready at once

    desktop().setVideoOutcome(DesktopPlatformBridge::VideoOutcome::Closed);
    desktop().setRewardDelay(0.5f);
    VideoAds::show(5);
    // One second, twice the delay of 0.5 s, so the video has ended by now and the missing reward
    // is not just a late one.
    frames(60);
    EXPECT_FALSE(desktop().isVideoPlaying());
    EXPECT_TRUE(listener.placements.empty());  // closed early: no reward

    desktop().setVideoOutcome(DesktopPlatformBridge::VideoOutcome::Rewarded);
    desktop().setRewardDelay(-1.f);  // plays until told to end
    // The video shown before was used up, so a new one has to be loaded before show can play
    // anything.
    VideoAds::load();
    VideoAds::show(6);
    frames(600);
    EXPECT_TRUE(desktop().isVideoPlaying());
    EXPECT_TRUE(listener.placements.empty());
    // Returns true for the video that is playing and false once there is none left to end, so a
    // second call cannot earn a second reward.
    EXPECT_TRUE(desktop().finishShownVideo());
    EXPECT_FALSE(desktop().finishShownVideo());
    EXPECT_TRUE(listener.placements.empty());  // delivered on the main thread in the next frame
    frames(1);
    EXPECT_EQ(listener.placements, std::vector<int>{6});
}

TEST_F(Bridge, LoginOutcomesCanBeSet) {
    Logins listener;
    desktop().setLoginDelay(0.5f);
    struct Case {
        DesktopPlatformBridge::LoginOutcome outcome;
        const char* answer;
    };
    const Case cases[] = {
        {DesktopPlatformBridge::LoginOutcome::Succeed, "code-77"},
        {DesktopPlatformBridge::LoginOutcome::Fail, "failed"},
        {DesktopPlatformBridge::LoginOutcome::Cancel, "cancelled"},
    };
    for (const Case& c : cases) {
        listener.answers.clear();
        desktop().setLoginOutcome(c.outcome, "code-77");
        VeskoLibrary::LoginUtils::login(&listener);
        // 20 frames are about 0.33 s, short of the 0.5 s delay; 20 more make about 0.67 s, past
        // it. The code is handed over with each outcome, but only a success passes it on.
        frames(20);
        EXPECT_TRUE(listener.answers.empty());
        frames(20);
        EXPECT_EQ(listener.answers, std::vector<std::string>{c.answer});
    }

    // The listener goes away before the answer comes: nobody is called.
    auto* leaving = new Logins();
    VeskoLibrary::LoginUtils::login(leaving);
    // Deleted while its login is still pending. The 60 frames below last longer than the delay,
    // and the earlier listener must stay empty too, since the second login replaced it.
    delete leaving;
    listener.answers.clear();
    frames(60);
    EXPECT_TRUE(listener.answers.empty());
}

TEST_F(Bridge, AdsSharesClipboardAndNotificationsReachTheJavaPart) {
    auto& d = desktop();
    VeskoLibrary::AdUtils::bannerLoad(true, 0.f, nullptr);
    EXPECT_TRUE(d.isBannerVisible());
    VeskoLibrary::AdUtils::bannerHide();
    EXPECT_FALSE(d.isBannerVisible());
    VeskoLibrary::AdUtils::bannerShow();
    EXPECT_TRUE(d.isBannerVisible());
    VeskoLibrary::AdUtils::bannerRemove();
    EXPECT_FALSE(d.isBannerVisible());
    VeskoLibrary::AdUtils::interstitialLoad();
    VeskoLibrary::AdUtils::interstitialShow();

    // The record does not mirror these calls one to one: five calls leave four entries, with
    // nativeHide ahead of nativeShow.
    EXPECT_TRUE(VeskoLibrary::NativeAds::load(0, 0.f, nullptr));
    VeskoLibrary::NativeAds::show(engine::Vec2(540, 750));
    VeskoLibrary::NativeAds::hide(true);
    VeskoLibrary::NativeAds::hide(false);
    VeskoLibrary::NativeAds::remove();

    // Only the path and the flag reach wechatShare; the two numbers and the null do not appear
    // among its arguments. In the same way, appShare below receives the link alone.
    VeskoLibrary::ShareUtils::share(1.f, 2.f, "/tmp/share.png", true, nullptr);
    VeskoLibrary::PlatformBridgeCommon::share(engine::Vec2(), "https://example.com/invite", nullptr, false, "x");
    VeskoLibrary::PlatformBridgeCommon::copyToPasteboard("A1B2");
    EXPECT_EQ(d.clipboard(), "A1B2");

    VeskoLibrary::PlatformBridgeCommon::scheduleLocalNotification("one");
    VeskoLibrary::PlatformBridgeCommon::scheduleLocalNotificationOnce("two", "title", 3600);
    VeskoLibrary::PlatformBridgeCommon::scheduleLocalNotification("three");
    // With a name, just that notification goes and the others keep their order; without one, the
    // whole list is emptied.
    VeskoLibrary::PlatformBridgeCommon::cancelLocalNotification("two");
    EXPECT_EQ(d.scheduledNotifications(), (std::vector<std::string>{"one", "three"}));
    VeskoLibrary::PlatformBridgeCommon::cancelLocalNotification();
    EXPECT_TRUE(d.scheduledNotifications().empty());

    std::vector<std::string> methods;
    for (const auto& call : d.calls()) methods.push_back(call.method);
    // Compares the complete list, so an extra, missing or reordered call fails. Asking whether the
    // banner is visible leaves no entry.
    EXPECT_EQ(methods, (std::vector<std::string>{
                           "bannerLoad", "bannerHide", "bannerShow", "bannerRemove", "interstitialLoad",
                           "interstitialShow", "nativeLoad", "nativeHide", "nativeShow", "nativeRemove",
                           "wechatShare", "appShare", "setClipboard", "scheduleLocalNotification",
                           "scheduleLocalNotificationOnce", "scheduleLocalNotification", "cancelLocalNotification",
                           "cancelLocalNotification"}));
    // Positions count from zero in the list above: 10 is wechatShare, 11 is appShare and 14 is
    // scheduleLocalNotificationOnce.
    const auto& share = d.calls()[10];
    EXPECT_EQ(share.signature, "(Ljava/lang/String;Z)V");
    EXPECT_EQ(share.arguments, (std::vector<JavaArgument>{std::string("/tmp/share.png"), true}));
    EXPECT_EQ(d.calls()[14].arguments, (std::vector<JavaArgument>{std::string("two"), std::string("title"), 3600}));
    EXPECT_EQ(d.calls()[11].arguments, std::vector<JavaArgument>{std::string("https://example.com/invite")});
}

// The height is 0.15625 of the width: 1080 gives 168.75 and 720 gives 112.5. The window's own
// height plays no part.
TEST_F(Bridge, BannerSizeFollowsTheWindowWidth) {
    engine::Director::getInstance()->setFrameSize(1080, 2338);
    EXPECT_FLOAT_EQ(VeskoLibrary::AdUtils::bannerWidth(), 1080.f);
    EXPECT_FLOAT_EQ(VeskoLibrary::AdUtils::bannerHeight(), 168.75f);
    engine::Director::getInstance()->setFrameSize(720, 1280);
    EXPECT_FLOAT_EQ(VeskoLibrary::AdUtils::bannerHeight(), 112.5f);
}

}  // namespace
