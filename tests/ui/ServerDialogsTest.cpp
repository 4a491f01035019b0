// The loading overlay and the no-network window over a plain scene.
#include <string>
#include <vector>

#include "PlainSceneFixture.h"
#include "services/AdUtils.h"
#include "ui/LoadingLayer.h"
#include "ui/NoNetworkLayer.h"

namespace ui_test {
namespace {

using ServerDialogs = PlainSceneTest;

TEST_F(ServerDialogs, TheLoadingTextCountsItsDotsEveryHalfSecond) {
    LoadingLayer* overlay = LoadingLayer::create("Wait");
    ASSERT_NE(overlay, nullptr);
    scene->addChild(overlay);
    ASSERT_NE(overlay->label(), nullptr);
    const engine::Size size = overlay->getContentSize();
    // The label is raised by half the banner's height, which centres it in the part of the screen
    // above the banner.
    EXPECT_FLOAT_EQ(overlay->label()->getPositionY(), size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2);
    std::vector<std::string> seen = {overlay->label()->getString()};
    for (int step = 0; step < 5; ++step) {
        // Thirty frames are half a second at 60 frames a second, one step of the dots. Five steps
        // after the starting text show the wrap: three dots are followed by none, then one again.
        frames(30);
        seen.push_back(overlay->label()->getString());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Wait", "Wait.", "Wait..", "Wait...", "Wait", "Wait."}));

    LoadingLayer* silent = LoadingLayer::create("");
    scene->addChild(silent);
    // An empty text makes no label at all, so callers of label() must expect null.
    EXPECT_EQ(silent->label(), nullptr);
}

TEST_F(ServerDialogs, TheNoNetworkWindowRestartsOnlyWithANetwork) {
    int made = 0;
    engine::Scene* restarted = nullptr;
    NoNetworkLayer* window = NoNetworkLayer::create([&] {
        ++made;
        restarted = engine::Scene::create();
        return restarted;
    });
    ASSERT_NE(window, nullptr);
    scene->addChild(window);
    frames(1);
    // Empties the click count before the steps that are checked.
    clicks();

    bool online = false;
    // The probe reads online by reference, so flipping the variable later changes the answer
    // without setting a new probe.
    AssistantUtils::setNetworkProbe([&online] { return online; });
    EXPECT_TRUE(window->invokeHandler("retryBtnTouchUpInside"));
    director()->getEventDispatcher()->dispatchCustomEvent(NoNetworkLayer::kNetworkReadyEvent);
    frames(2);
    // Retry clicks even while offline, but neither it nor the event may call the scene factory.
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_EQ(window->getParent(), scene);

    online = true;
    director()->getEventDispatcher()->dispatchCustomEvent(NoNetworkLayer::kNetworkReadyEvent);
    frames(2);
    // The event restarts without a click, since no button was pressed.
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(director()->getRunningScene(), restarted);
}

TEST_F(ServerDialogs, RetryWithANetworkStartsAgainAtOnce) {
    engine::Scene* restarted = nullptr;
    NoNetworkLayer* window = NoNetworkLayer::create([&] { return restarted = engine::Scene::create(); });
    scene->addChild(window);
    frames(1);
    clicks();
    // With a network the button alone is enough: no event is sent here, and one frame later the
    // new scene is running.
    EXPECT_TRUE(window->invokeHandler("retryBtnTouchUpInside"));
    frames(1);
    EXPECT_EQ(clicks(), 1);
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(director()->getRunningScene(), restarted);
}

}  // namespace
}  // namespace ui_test
