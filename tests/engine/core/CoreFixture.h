// Shared set-up for the engine core tests: a clean director with a running scene.
#pragma once

#include <gtest/gtest.h>

#include "engine/actions/ActionManager.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace enginetest {

inline constexpr float kFrame = 1.f / 60.f;

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = engine::Director::getInstance();
        director->reset();
        scene = engine::Scene::create();
        director->runWithScene(scene);
        director->step(0.f);  // enters the scene without letting time pass
        ASSERT_EQ(director->getRunningScene(), scene);
    }
    void TearDown() override { director->reset(); }

    // A node added to the running scene.
    engine::Node* addNode() {
        engine::Node* node = engine::Node::create();
        scene->addChild(node);
        return node;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->step(kFrame);
    }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
};

// Counts its own destruction, for reference-count checks.
class TrackedNode : public engine::Node {
public:
    static TrackedNode* create(bool* destroyed) {
        auto* node = new TrackedNode();
        node->_destroyed = destroyed;
        node->init();
        node->autorelease();
        return node;
    }
    ~TrackedNode() override {
        if (_destroyed) *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

}  // namespace enginetest
