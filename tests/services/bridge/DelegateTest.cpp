/*
 * Checks how results of video ads and logins reach the listeners registered for them. Video
 * results go to a set of listeners, login results to a single one, and both are held by singletons
 * that the fixture destroys around each test. Some tests call those singletons directly and get
 * the answer at once; others go through the activity functions on a second thread, where the
 * answer waits for the next frame. Listeners may leave, join or be destroyed at any point, even
 * during a delivery.
 */
#include <memory>
#include <thread>
#include <utility>

#include "engine/scene/Scheduler.h"
#include "services/PlatformBridgeNative.h"
#include "services/bridge/BridgeFixture.h"

namespace {

using bridgetest::BridgeFixture;
using VeskoLibrary::PellAdsVideoDelegate;
using VeskoLibrary::VideoAds;

// Records each result with the thread it came on. The hook runs last, so the call is already
// recorded when the hook changes the set of listeners or destroys another one.
struct VideoListener : VeskoLibrary::VideoAdsDelegate {
    void onCompleted(int result, int placement) override {
        results.emplace_back(result, placement);
        thread = std::this_thread::get_id();
        if (whileCalled) whileCalled(this);
    }
    std::vector<std::pair<int, int>> results;
    std::thread::id thread;
    std::function<void(VideoListener*)> whileCalled;
};

// Keeps the answers as text in order of arrival. The code is copied into a string, so its pointer
// need not stay valid after the call.
struct LoginListener : VeskoLibrary::LoginDelegate {
    void loginSucceed(const char* code) override {
        answers.push_back(std::string("ok:") + code);
        thread = std::this_thread::get_id();
    }
    void loginFailed() override { answers.push_back("failed"); }
    void loginCancelled() override { answers.push_back("cancelled"); }
    std::vector<std::string> answers;
    std::thread::id thread;
};

using Delegates = BridgeFixture;

// Each listener gets result 0 with the placement set beforehand, here {0, 4}, although 7 was
// passed in. The second listener is added twice but must be told once.
TEST_F(Delegates, EveryListenerGetsTheShownPlacement) {
    VideoListener listeners[2];
    VideoAds::addDelegate(&listeners[0]);
    VideoAds::addDelegate(&listeners[1]);
    VideoAds::addDelegate(&listeners[1]);  // kept once
    PellAdsVideoDelegate::getInstance()->setPlacement(4);
    PellAdsVideoDelegate::getInstance()->onCompleted(7);  // the argument is not passed on
    for (const VideoListener& l : listeners) EXPECT_EQ(l.results, (std::vector<std::pair<int, int>>{{0, 4}}));

    VideoAds::removeDelegate(&listeners[0]);
    PellAdsVideoDelegate::getInstance()->onCompleted(0);
    EXPECT_EQ(listeners[0].results.size(), 1u);
    EXPECT_EQ(listeners[1].results.size(), 2u);
}

TEST_F(Delegates, ListenersChangingTheSetWhileCalledDoNotDisturbTheOthers) {
    // An array, so the listeners are in address order: the order of delivery.
    VideoListener l[5];
    VideoListener late;
    for (VideoListener& x : l) VideoAds::addDelegate(&x);
    l[1].whileCalled = [](VideoListener* self) { VideoAds::removeDelegate(self); };
    l[2].whileCalled = [&](VideoListener*) { VideoAds::removeDelegate(&l[4]); };  // one not yet called
    l[3].whileCalled = [&](VideoListener*) { VideoAds::addDelegate(&late); };

    // First round: l[1] removes itself after being told, l[2] removes l[4] before its turn, and
    // l[3] adds a listener that has to wait for the next round.
    PellAdsVideoDelegate::getInstance()->onCompleted(0);
    EXPECT_EQ(l[0].results.size(), 1u);
    EXPECT_EQ(l[1].results.size(), 1u);
    EXPECT_EQ(l[2].results.size(), 1u);
    EXPECT_EQ(l[3].results.size(), 1u);
    EXPECT_TRUE(l[4].results.empty());  // taken out before its turn
    EXPECT_TRUE(late.results.empty());  // came in during the delivery

    // Now late is in the set from the start, so it is told once wherever its address falls in the
    // order. Adding it again from l[3] changes nothing.
    PellAdsVideoDelegate::getInstance()->onCompleted(0);
    EXPECT_EQ(l[0].results.size(), 2u);
    EXPECT_EQ(l[1].results.size(), 1u);
    EXPECT_EQ(late.results.size(), 1u);
}

// Nothing here calls removeDelegate: destroying a listener has to be enough to take it out, during
// a delivery as well as outside one.
TEST_F(Delegates, ADestroyedListenerIsNeverCalled) {
    auto a = std::make_unique<VideoListener>();
    auto b = std::make_unique<VideoListener>();
    // The one called first (lower address) destroys the other, as a dialog closing another would.
    std::unique_ptr<VideoListener>& first = a.get() < b.get() ? a : b;
    std::unique_ptr<VideoListener>& second = a.get() < b.get() ? b : a;
    // Taken while the object still exists, and used afterwards only as an address to look up,
    // never to reach the object.
    VideoListener* gone = second.get();
    VideoAds::addDelegate(first.get());
    VideoAds::addDelegate(second.get());
    first->whileCalled = [&](VideoListener*) { second.reset(); };
    PellAdsVideoDelegate::getInstance()->onCompleted(0);
    EXPECT_EQ(first->results.size(), 1u);
    EXPECT_FALSE(PellAdsVideoDelegate::getInstance()->hasDelegate(gone));

    auto* login = new LoginListener();
    VeskoLibrary::PellLoginDelegateHandle::getInstance()->setDelegate(login);
    delete login;
    EXPECT_EQ(VeskoLibrary::PellLoginDelegateHandle::getInstance()->getDelegate(), nullptr);
    VeskoLibrary::PellLoginDelegateHandle::getInstance()->loginSucceed("late");  // nobody to tell
}

TEST_F(Delegates, CallbacksFromTheJavaThreadRunOnTheMainThreadNextFrame) {
    VideoListener video;
    LoginListener login;
    VideoAds::addDelegate(&video);
    VeskoLibrary::PellLoginDelegateHandle::getInstance()->setDelegate(&login);
    PellAdsVideoDelegate::getInstance()->setPlacement(2);

    std::thread java([] {
        VeskoLibrary::activity::videoReward();
        VeskoLibrary::activity::loginOK("wx-42");
        VeskoLibrary::activity::bannerReady();
        VeskoLibrary::activity::videoReady();
    });
    // After the join all four calls have been made, so the empty lists show that they were put off
    // to a frame and not merely late.
    java.join();
    EXPECT_TRUE(video.results.empty());
    EXPECT_TRUE(login.answers.empty());

    frames(1);
    // Comparing whole lists also shows that the banner and video ready calls add nothing for these
    // listeners.
    EXPECT_EQ(video.results, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(login.answers, std::vector<std::string>{"ok:wx-42"});
    EXPECT_EQ(video.thread, std::this_thread::get_id());
    EXPECT_EQ(login.thread, std::this_thread::get_id());

    std::thread([] {
        VeskoLibrary::activity::loginFaild();
        VeskoLibrary::activity::loginCancel();
    }).join();
    // Both answers were queued before this frame, which delivers them together and in the order
    // they were made.
    frames(1);
    EXPECT_EQ(login.answers, (std::vector<std::string>{"ok:wx-42", "failed", "cancelled"}));
}

// Without WeChat, login neither keeps the listener nor calls the Java side, so no listener is left
// waiting for an answer.
TEST_F(Delegates, LoginNeedsWeChat) {
    LoginListener login;
    desktop().setWechatAvailable(false);
    VeskoLibrary::LoginUtils::login(&login);
    EXPECT_EQ(VeskoLibrary::PellLoginDelegateHandle::getInstance()->getDelegate(), nullptr);
    EXPECT_EQ(desktop().callCount("wechatLogin"), 0);

    desktop().setWechatAvailable(true);
    VeskoLibrary::LoginUtils::login(&login);
    EXPECT_EQ(VeskoLibrary::PellLoginDelegateHandle::getInstance()->getDelegate(), &login);
    EXPECT_EQ(desktop().callCount("wechatLogin"), 1);

    LoginListener later;  // a second login replaces the listener
    VeskoLibrary::LoginUtils::login(&later);
    EXPECT_EQ(VeskoLibrary::PellLoginDelegateHandle::getInstance()->getDelegate(), &later);
}

}  // namespace
