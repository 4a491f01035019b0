// The loading overlay and the no-network window over a plain scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Headless.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/audio/VeskoAudioEngine.h"
#include "support/HeadlessAudio.h"
#include "support/TempDir.h"
#include "ui/LoadingLayer.h"
#include "ui/NoNetworkLayer.h"

namespace {

class ServerDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        Headless::Options options;
        options.writablePath = sandbox.root();
        Headless::setUp(options);
        VeskoAudioEngine::getInstance()->setEffectsEnable(true);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frames(1);
    }
    void TearDown() override {
        AssistantUtils::setNetworkProbe(nullptr);
        director()->reset();
    }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static void frames(int n) { director()->stepFrames(n); }
    int clicks() {
        int count = 0;
        for (const auto& call : audio.backend()->takeCalls())
            if (call.kind == engine::AudioCall::Kind::PlayEffect && call.file == "click.mp3") ++count;
        return count;
    }

    testsupport::TempDir sandbox{"pebblix-dialogs"};
    testsupport::HeadlessAudio audio;
    engine::Scene* scene = nullptr;
};

TEST_F(ServerDialogs, TheLoadingTextCountsItsDotsEveryHalfSecond) {
    LoadingLayer* overlay = LoadingLayer::create("Wait");
    ASSERT_NE(overlay, nullptr);
    scene->addChild(overlay);
    ASSERT_NE(overlay->label(), nullptr);
    const engine::Size size = overlay->getContentSize();
    EXPECT_FLOAT_EQ(overlay->label()->getPositionY(), size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2);
    std::vector<std::string> seen = {overlay->label()->getString()};
    for (int step = 0; step < 5; ++step) {
        frames(30);
        seen.push_back(overlay->label()->getString());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Wait", "Wait.", "Wait..", "Wait...", "Wait", "Wait."}));

    LoadingLayer* silent = LoadingLayer::create("");
    scene->addChild(silent);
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
    clicks();

    bool online = false;
    AssistantUtils::setNetworkProbe([&online] { return online; });
    EXPECT_TRUE(window->invokeHandler("retryBtnTouchUpInside"));
    director()->getEventDispatcher()->dispatchCustomEvent(NoNetworkLayer::kNetworkReadyEvent);
    frames(2);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_EQ(window->getParent(), scene);

    online = true;
    director()->getEventDispatcher()->dispatchCustomEvent(NoNetworkLayer::kNetworkReadyEvent);
    frames(2);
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
    EXPECT_TRUE(window->invokeHandler("retryBtnTouchUpInside"));
    frames(1);
    EXPECT_EQ(clicks(), 1);
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(director()->getRunningScene(), restarted);
}

}  // namespace
