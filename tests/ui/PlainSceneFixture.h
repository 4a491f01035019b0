// Dialogs over a plain running scene, headless: a writable sandbox, the
// desktop platform bridge as fresh, every sound recorded, and the text of the
// message toast.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/Headless.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "services/PlatformBridgeDesktop.h"
#include "services/audio/VeskoAudioEngine.h"
#include "support/HeadlessAudio.h"
#include "support/TempDir.h"

namespace ui_test {

// Runs each test over an empty scene in a headless engine that writes into a temporary directory.
// SetUp brings the engine up on that directory before it touches the bridge, the sound switch or
// the director, then runs the scene and steps one frame. TearDown clears the network probe, the
// bridge and the director, which are shared by the whole process and would otherwise reach the
// next test. Time moves when a test calls frames.
class PlainSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Headless::Options options;
        options.writablePath = sandbox.root();
        Headless::setUp(options);
        bridge().reset();
        VeskoAudioEngine::getInstance()->setEffectsEnable(true);
        AssistantUtils::resetFeatureSwitches();
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frames(1);
    }
    void TearDown() override {
        AssistantUtils::setNetworkProbe(nullptr);
        bridge().reset();
        director()->reset();
    }
    static VeskoLibrary::DesktopPlatformBridge& bridge() { return *VeskoLibrary::DesktopPlatformBridge::getInstance(); }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static engine::EventDispatcher* events() { return director()->getEventDispatcher(); }
    static void frames(int n) { director()->stepFrames(n); }

    // Click sounds played since the last call.
    int clicks() {
        // Taking the calls empties the record, so other sounds waiting in it are dropped too. Call
        // this once before the action under test, or earlier clicks are counted with it.
        int count = 0;
        for (const auto& call : audio.backend()->takeCalls())
            if (call.kind == engine::AudioCall::Kind::PlayEffect && call.file == "click.mp3") ++count;
        return count;
    }
    // The text of the toast on screen, empty when none is.
    std::string toast() const {
        // The message layer and the box inside it carry the same name, hence the second lookup
        // with the same key. The text comes from the box's first Label child.
        engine::Node* layer = scene->getChildByName(AssistantUtils::kMsgBoxName);
        engine::Node* box = layer ? layer->getChildByName(AssistantUtils::kMsgBoxName) : nullptr;
        if (box == nullptr) return {};
        for (engine::Node* child : box->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child)) return label->getString();
        return {};
    }
    static std::string localized(const std::string& key) { return VeskoLibrary::LocalLanguage::localizedString(key); }

    testsupport::TempDir sandbox{"pebblix-dialogs"};
    testsupport::HeadlessAudio audio;
    engine::Scene* scene = nullptr;
};

}  // namespace ui_test
