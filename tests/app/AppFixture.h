// The whole module run headless from its application start, offline unless a
// test says otherwise, in a writable folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/scene/Director.h"
#include "services/PlatformBridgeDesktop.h"
#include "sim/AppSimulation.h"
#include "support/TempDir.h"

namespace app_test {

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppSimulation::Options options;
        options.writablePath = writable.path();
        options.seed = 3;
        options.offline = true;
        app = std::make_unique<AppSimulation>(options);
    }
    void TearDown() override { app.reset(); }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static VeskoLibrary::DesktopPlatformBridge& bridge() { return *VeskoLibrary::DesktopPlatformBridge::getInstance(); }
    static engine::HeadlessAudioBackend* audio() {
        return dynamic_cast<engine::HeadlessAudioBackend*>(engine::AudioBackend::getCurrent());
    }
    // The kinds of the audio calls since the last look.
    static std::vector<engine::AudioCall::Kind> audioCalls() {
        std::vector<engine::AudioCall::Kind> kinds;
        for (const engine::AudioCall& call : audio()->takeCalls()) kinds.push_back(call.kind);
        return kinds;
    }
    // Frames as the simulation runs them: a reply arrives in the frame after the one that sent it.
    void frames(int n) { app->runFrames(n); }

    testsupport::TempDir writable{"pebblix-app"};
    std::unique_ptr<AppSimulation> app;
};

}  // namespace app_test
