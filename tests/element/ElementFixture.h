// A running scene, a search path holding stand-in animation files (80 frames
// at 24 frames a second, with a sprite named "Sprite_3"), and a random device
// that hands out chosen values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "element/GameElement.h"
#include "engine/animation/AnimationNode.h"
#include "engine/base/MissingContent.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace elementtest {

// Gives element tests a running scene whose animation files and random numbers are under the
// test's control. SetUp writes the files into a new temporary folder, puts it on the search path,
// installs the random source and then starts the scene; TearDown takes this apart again. A test
// places elements with make(), lets time pass with run() and looks at the resulting nodes with
// fileOf() and spritesOf().
inline constexpr int kFileFrames = 80;

class ElementFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        std::string pattern = (std::filesystem::temp_directory_path() / "pebblix-element-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, so `pattern` afterwards holds the
        // real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const char* files[] = {"base_r", "base_w", "base_super", "npc_eel1", "npc_eel3", "npc_puffer1", "npc_puffer2",
                               "npc_shark1", "npc_shark2", "npc_crab1", "npc_crab2", "npc_crab3", "npc_shell1",
                               "npc_shell2", "npc_shell3", "npc_shell4", "npc_coral", "npc_turtle2", "npc_snail",
                               "npc_snail_super", "npc_bf2", "npc_bf3", "npc_octopus1", "npc_octopus3",
                               "npc_octopus4", "npc_jellyfish3"};
        for (const char* name : files) {
            // The text is JSON despite the .csb ending. The temporary stream closes at the end of
            // the statement, so each file is complete before it is loaded. One pass lasts 80 / 24
            // s, or 200 frames of run().
            std::ofstream(dir + "/" + name + ".csb")
                << R"({"frameRate": 24, "frameCount": )" << kFileFrames
                << R"(, "root": {"children": [{"name": "Sprite_3", "type": "sprite"}]}})";
        }
        savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
        // `true` puts the folder in front, so these files win over others of the same name.
        engine::FileUtils::getInstance()->addSearchPath(dir, true);
        // Queued values go out first, oldest first, then `fallbackRandom` repeats. The lambda
        // holds `this`, so TearDown has to remove it before the fixture goes.
        engine::seams::setRandomDevice([this] {
            if (randomValues.empty()) return fallbackRandom;
            const uint32_t v = randomValues.front();
            randomValues.pop_front();
            return v;
        });
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->step(kFrame);
    }

    void TearDown() override {
        // The scene goes first, while the random source and search path it was using are still in
        // place.
        engine::Director::getInstance()->reset();
        engine::seams::setRandomDevice({});
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        std::error_code ignored;
        // With an error code given, a folder that cannot be deleted does not throw.
        std::filesystem::remove_all(dir, ignored);
    }

    // A new element of that kind and status on the scene.
    GameElement* make(ElementType kind, int status, engine::Node* parent = nullptr) {
        GameElement* element = GameElement::create();
        // Kind and status are set before the element joins the scene.
        element->setElement(kind, status);
        (parent ? parent : scene)->addChild(element);
        return element;
    }

    // Runs frames of 1/60 s until `seconds` have passed.
    static void run(float seconds) {
        // Part frames round up: 0.11 s is 6.6, so 7 frames. Taking off 0.001 keeps a float error
        // such as 6.0000005 from adding a seventh frame to six.
        engine::Director::getInstance()->stepFrames(static_cast<int>(std::ceil(seconds * 60.f - 1e-3f)));
    }

    // The animation file held directly by a node, or null.
    static engine::AnimationNode* fileOf(const engine::Node* node) {
        // Accepting null lets a lookup that found nothing be passed straight in; spritesOf() needs
        // a real node.
        if (!node) return nullptr;
        for (engine::Node* child : node->getChildren())
            if (auto* file = dynamic_cast<engine::AnimationNode*>(child)) return file;
        return nullptr;
    }

    // Direct children that are sprites asking for the frame.
    static std::vector<engine::Sprite*> spritesOf(const engine::Node* node, const std::string& frame) {
        std::vector<engine::Sprite*> found;
        for (engine::Node* child : node->getChildren())
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite && sprite->getRequestedName() == frame)
                found.push_back(sprite);
        return found;
    }

    static constexpr float kFrame = 1.f / 60.f;
    engine::Scene* scene = nullptr;
    std::string dir;
    std::vector<std::string> savedPaths;
    std::deque<uint32_t> randomValues;
    uint32_t fallbackRandom = 12345;
};

}  // namespace elementtest
