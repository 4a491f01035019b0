// A level scene played headless for the level-flow and dialog tests: a small
// level file in a sandbox, the desktop platform bridge with videos ready at
// once (unless a test takes the fill away), every sound recorded, and the
// start sequence run up to the first move.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "board/support/LevelFixture.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "services/PlatformBridgeDesktop.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/PopupLayer.h"

namespace level_test {

inline board_test::LevelMap smallLevel(const std::string& target = "FishRed:10", const std::string& steps = "20") {
    board_test::LevelMap map;
    map.properties = {{"Target", target}, {"Element", "FishRed,FishGreen,FishBlue,FishYellow"}, {"Step", steps}};
    map.grid = {"* * * * *", "* * * * *", "* * * * *", "* * * * *"};
    return map;
}

class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox = std::make_unique<board_test::Sandbox>();
        auto backend = std::make_unique<engine::HeadlessAudioBackend>();
        audio = backend.get();
        previousAudio = engine::AudioBackend::setCurrent(std::move(backend));
        VeskoAudioEngine::getInstance()->setEffectsEnable(true);
        AssistantUtils::resetFeatureSwitches();
        bridge().reset();
        bridge().setVideoLoadDelay(0.f);
    }
    void TearDown() override {
        sandbox.reset();
        bridge().reset();
        engine::AudioBackend::setCurrent(std::move(previousAudio));
    }

    // A new sandbox (the old one goes first: it takes its folders with it).
    void freshSandbox() {
        sandbox.reset();
        sandbox = std::make_unique<board_test::Sandbox>();
        bridge().reset();
        bridge().setVideoLoadDelay(0.f);
    }

    static VeskoLibrary::DesktopPlatformBridge& bridge() { return *VeskoLibrary::DesktopPlatformBridge::getInstance(); }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static engine::EventDispatcher* events() { return director()->getEventDispatcher(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director()->step(1.f / 60.f);
    }
    static void tap(float x, float y) {
        events()->handleTouchBegin(x, y);
        events()->handleTouchEnd(x, y);
    }

    // Installs the map as the level of this index and runs its scene until the
    // first move is handed over (the introduction is dismissed with a touch).
    GameScene* play(int levelIndex = 0, const board_test::LevelMap& map = smallLevel()) {
        sandbox->install(levelIndex + 1, map);
        scene = GameScene::create(levelIndex, false);
        if (scene == nullptr) return nullptr;
        director()->runWithScene(scene);
        for (int frame = 0; frame < 3600; ++frame) {
            frames(1);
            if (scene->introductionLayer != nullptr) tap(5.f, 5.f);
            if (scene->flow.playReady && !scene->move.busy) break;
        }
        EXPECT_TRUE(scene->flow.playReady && !scene->move.busy) << "the first move was never handed over";
        audio->clearCalls();
        return scene;
    }

    // With the money features on, a video ready and a balance of 0, a hand-over
    // offers the first envelope: the dialog is declined (closed as its close
    // button closes it).
    void declineFirstEnvelope() {
        ASSERT_EQ(dialogs(), std::vector<std::string>{"NewbieHongBaoLayer"});
        PopupLayer::topDialog(scene)->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
        ASSERT_TRUE(dialogs().empty());
    }

    // Effects played since the last call, without the file extension.
    std::vector<std::string> sounds() {
        std::vector<std::string> names;
        for (const auto& call : audio->takeCalls()) {
            if (call.kind == engine::AudioCall::Kind::PlayEffect) names.push_back(call.file.substr(0, call.file.size() - 4));
        }
        return names;
    }
    static int count(const std::vector<std::string>& names, const std::string& name) {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    // Class names of the open dialogs of the scene, bottom first.
    std::vector<std::string> dialogs() const {
        std::vector<std::string> names;
        for (PopupLayer* dialog : PopupLayer::openDialogs(scene)) names.push_back(dialog->dialogClassName());
        return names;
    }
    template <class T>
    T* top() const {
        return dynamic_cast<T*>(PopupLayer::topDialog(scene));
    }

    // The text of the message toast on screen, empty when none shows.
    std::string toast() const {
        engine::Node* layer = scene->getChildByName(AssistantUtils::kMsgBoxName);
        engine::Node* box = layer != nullptr ? layer->getChildByName(AssistantUtils::kMsgBoxName) : nullptr;
        if (box == nullptr) return "";
        for (engine::Node* child : box->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) return label->getString();
        }
        return "";
    }

    // Stored money: a balance after `envelopes` envelopes (at least one when
    // the balance is not 0), under cap level `capLevel`.
    static void setMoney(float balance, unsigned envelopes, unsigned capLevel = 0) {
        for (unsigned level = 0; level < capLevel; ++level) AssistantUtils::addHongBaoUpdate();
        for (unsigned i = 0; i < envelopes; ++i) AssistantUtils::changeHongBao(i == 0 ? balance : 0.f);
    }

    std::unique_ptr<board_test::Sandbox> sandbox;
    GameScene* scene = nullptr;
    engine::HeadlessAudioBackend* audio = nullptr;
    std::unique_ptr<engine::AudioBackend> previousAudio;
};

}  // namespace level_test
