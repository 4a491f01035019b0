/*
 * Checks that an animation file becomes a node tree whose timeline can be posed, played, looped,
 * paused and started again. The fixture writes fish.csb, which is JSON text, to a temporary
 * directory on the search path and sets a scene running, and the tests load trees into that scene.
 * A timeline plays as an action on the root of its tree, so a play advances when the director is
 * stepped, and the root's count of running actions tells whether it is under way. Body's x equals
 * the frame number, which lets tests compare what the nodes show with what the timeline reports.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/animation/AnimationFile.h"
#include "engine/base/MissingContent.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using engine::ActionTimeline;
using engine::AnimationFile;
using engine::AnimationNode;
using engine::Director;
using engine::MissingContent;
using engine::Node;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;

namespace {

constexpr float kFrame = 1.f / 60.f;
// One step of this length moves the 24 fps fish on by one frame at normal speed, so steps and
// frames can be counted one for one.
constexpr float kFilmFrame = 1.f / 24.f;

// 31 frames at 24 fps. "Body" moves so that its x is the frame number (y twice
// that); "Sprite_3" fades in and changes picture between frames 10 and 20;
// "Shadow" has no track.
const char* const kFish = R"({
  "frameRate": 24,
  "frameCount": 31,
  "root": {"name": "Root", "children": [
    {"name": "Body", "scale": [2, 3], "z": 2, "children": [
      {"name": "Sprite_3", "type": "sprite", "spriteFrame": "a.png"}
    ]},
    {"name": "Shadow", "type": "sprite", "spriteFrame": "b.png", "position": [5, 6], "anchor": [0, 1],
     "opacity": 100, "rotation": 45, "visible": false, "z": -1}
  ]},
  "tracks": [
    {"node": "Body", "keyframes": [{"frame": 30, "position": [30, 60]}, {"frame": 0, "position": [0, 0]}]},
    {"node": "Sprite_3", "keyframes": [
      {"frame": 10, "opacity": 0, "spriteFrame": "a.png", "visible": false},
      {"frame": 20, "opacity": 255, "spriteFrame": "b.png", "visible": true}]}
  ]
})";

// Gives each test its own directory and a fresh running scene. The director, the file utilities,
// the sprite frame cache and the record of missing content are shared by the whole process, so
// SetUp clears or extends them and TearDown undoes what would leak into later tests.
class AnimationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep apart the directories of test processes running
        // side by side and of tests within one process.
        dir = std::filesystem::temp_directory_path() /
              ("pebblix-anim-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // Read before the temporary directory is added, so that TearDown restores the list without
        // it.
        savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->addSearchPath(dir.string(), true);
        // A name recorded by an earlier test would otherwise satisfy or spoil the checks on
        // missing files.
        MissingContent::getInstance().clear();
        // The two pictures differ in size as well as in identity, so a sprite's content size also
        // tells which one it took. They are cached under the names used in the fish before any
        // test loads it.
        frameA = SpriteFrame::create(Size(40, 30));
        frameB = SpriteFrame::create(Size(50, 20));
        SpriteFrameCache::getInstance()->addSpriteFrame(frameA, "a.png");
        SpriteFrameCache::getInstance()->addSpriteFrame(frameB, "b.png");
        write("fish.csb", kFish);

        Director::getInstance()->reset();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // This step belongs to the setup: the steps a test makes start from a scene that is
        // already running.
        Director::getInstance()->step(kFrame);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        std::filesystem::remove_all(dir);
    }
    // The temporary stream is closed at the end of the statement, so the text is complete on disk
    // before a following load reads it. Writing to an existing name replaces its content, which
    // AChangedFileIsReadAgain relies on.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Loads the fish into the running scene.
    AnimationNode* addFish() {
        AnimationNode* node = AnimationFile::createNode("fish.csb");
        scene->addChild(node);
        return node;
    }
    // Works for the fish only, since it needs a child named Body. Body goes from x 0 at frame 0 to
    // x 30 at frame 30, so frame 7 gives 7.
    static float bodyX(const AnimationNode* node) { return node->getChildByName("Body")->getPositionX(); }

    std::filesystem::path dir;
    std::vector<std::string> savedPaths;
    SpriteFrame* frameA = nullptr;
    SpriteFrame* frameB = nullptr;
    engine::Scene* scene = nullptr;
};

TEST_F(AnimationFileTest, LoadsTheNodeTreeWithItsNamedChildren) {
    AnimationNode* root = addFish();
    ASSERT_TRUE(root->isLoaded());
    EXPECT_EQ(root->getName(), "Root");
    // Direct children only: Sprite_3 sits below Body and is not counted.
    ASSERT_EQ(root->getChildrenCount(), 2u);
    Node* shadow = root->getChildByName("Shadow");
    Node* body = root->getChildByName("Body");
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(body, nullptr);
    // Body comes first in the JSON but has z 2, while Shadow has z -1, so sorting by z puts Shadow
    // in front of it in the list.
    EXPECT_EQ(root->getChildren().front(), shadow) << "drawing order follows z";
    EXPECT_EQ(body->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(body->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(body->getScaleY(), 3.f);

    auto* fin = body->getChildByName<Sprite*>("Sprite_3");
    ASSERT_NE(fin, nullptr);
    EXPECT_EQ(fin->getSpriteFrame(), frameA);
    EXPECT_EQ(fin->getContentSize(), Size(40, 30));
    // Swaps the picture by its cached name, which shows that the loaded child is an ordinary
    // sprite that callers may change.
    fin->setSpriteFrame("b.png");
    EXPECT_EQ(fin->getSpriteFrame(), frameB);

    EXPECT_EQ(shadow->getPosition(), Vec2(5, 6));
    EXPECT_EQ(shadow->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(shadow->getOpacity(), 100);
    EXPECT_FLOAT_EQ(shadow->getRotation(), 45.f);
    EXPECT_FALSE(shadow->isVisible());

    // Opacity set on the root reaches the sprites inside.
    root->setOpacity(51);
    EXPECT_EQ(fin->getDisplayedOpacity(), 0) << "frame 0 holds the fin's first key, opacity 0";
    // 51 is a fifth of 255, so Shadow's own opacity of 100 is displayed as 20.
    EXPECT_EQ(shadow->getDisplayedOpacity(), 20);

    // The duration is the number of frames, not the index of the last one: 31 frames run from 0 to
    // 30.
    EXPECT_EQ(root->getTimeline()->getDuration(), 31);
    EXPECT_FLOAT_EQ(root->getTimeline()->getFrameRate(), 24.f);
    EXPECT_EQ(root->getTimeline()->getCurrentFrame(), 0);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0u) << "loaded standing still";
}

TEST_F(AnimationFileTest, FramesBetweenKeysAreTweenedOrHeld) {
    AnimationNode* root = addFish();
    auto* fin = root->getChildByName("Body")->getChildByName<Sprite*>("Sprite_3");
    struct Expect {
        int frame;
        Vec2 body;
        int opacity;
        SpriteFrame* picture;
        bool visible;
    };
    // Frame 5 lies before Sprite_3's first key at 10 and takes that key's values. Frame 15 is
    // halfway to the key at 20: opacity is 127.5, rounded to 128, while picture and visibility
    // hold until the next key is reached. Frame 30 lies after the last key and keeps its values.
    // Body's keys stand in the JSON with frame 30 first, so its positions also show that the order
    // of keys there does not matter.
    for (const Expect& e : {Expect{5, {5, 10}, 0, frameA, false}, Expect{15, {15, 30}, 128, frameA, false},
                            Expect{20, {20, 40}, 255, frameB, true}, Expect{30, {30, 60}, 255, frameB, true}}) {
        SCOPED_TRACE(e.frame);
        // Poses the nodes at once: the checks below follow without a director step, and no action
        // is left running.
        root->getTimeline()->gotoFrameAndPause(e.frame);
        EXPECT_EQ(root->getTimeline()->getCurrentFrame(), e.frame);
        EXPECT_EQ(root->getChildByName("Body")->getPosition(), e.body);
        EXPECT_EQ(fin->getOpacity(), e.opacity);
        EXPECT_EQ(fin->getSpriteFrame(), e.picture);
        EXPECT_EQ(fin->isVisible(), e.visible);
        EXPECT_EQ(root->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(AnimationFileTest, LoopsOverARangeFromAGivenFrameAndReportsEveryTurn) {
    AnimationNode* root = addFish();
    ActionTimeline* timeline = root->getTimeline();
    int turns = 0;
    timeline->setLastFrameCallFunc([&turns] { ++turns; });
    // The arguments are first frame, last frame, frame to start from, and loop.
    timeline->gotoFrameAndPlay(0, 10, 7, true);
    EXPECT_EQ(bodyX(root), 7.f) << "the given frame shows at once";
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(timeline->getStartFrame(), 0);
    EXPECT_EQ(timeline->getEndFrame(), 10);

    std::vector<int> frames;
    std::vector<int> turnSteps;
    for (int step = 1; step <= 15; ++step) {
        const int before = turns;
        Director::getInstance()->step(kFilmFrame);
        frames.push_back(timeline->getCurrentFrame());
        EXPECT_EQ(bodyX(root), float(timeline->getCurrentFrame()));
        // Comparing the count before and after the step gives the step in which the callback ran,
        // not just how often it did.
        if (turns != before) turnSteps.push_back(step);
        EXPECT_EQ(root->getNumberOfRunningActions(), 1u) << "a loop never completes";
    }
    // Going from 10 back to 0 takes a step of its own, so frame 10 is shown as long as the others
    // and one turn over 0..10 lasts 11 steps.
    EXPECT_EQ(frames, (std::vector<int>{8, 9, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
    // The callback runs when frame 10 is reached, not when the loop wraps: 3 steps from frame 7,
    // then 11 steps later.
    EXPECT_EQ(turnSteps, (std::vector<int>{3, 14}));
}

TEST_F(AnimationFileTest, PlayOnceReachesItsLastFrameAtTheFrameRateTimesTheSpeedAndCompletes) {
    // Frames 26 to 30: 4 frame periods of 1/24 s, stepped at 1/60 s.
    struct Case {
        float speed;
        int lastStep;
    };
    // At speed 1 the 4 frames take 4/24 s, which is 10 steps of 1/60 s. Speed 2 halves that to 5.
    // Speed 4 needs 2.5 steps, so the end is reached within the third.
    for (const Case& c : {Case{1.f, 10}, Case{2.f, 5}, Case{4.f, 3}}) {
        SCOPED_TRACE(c.speed);
        AnimationNode* root = addFish();
        ActionTimeline* timeline = root->getTimeline();
        int calls = 0;
        int calledAt = -1;
        // Declared outside the loop below so that the callback, which captures it by reference,
        // can note the step it runs in.
        int step = 0;
        timeline->setLastFrameCallFunc([&] {
            ++calls;
            calledAt = step;
            EXPECT_EQ(timeline->getCurrentFrame(), 30);
        });
        timeline->setTimeSpeed(c.speed);
        // With a start frame alone the timeline plays once, up to its last frame.
        timeline->gotoFrameAndPlay(26);
        int completedAt = -1;
        // Goes on well past the end, so that a second call of the callback would be counted.
        for (step = 1; step <= 30; ++step) {
            Director::getInstance()->step(kFrame);
            if (completedAt < 0 && root->getNumberOfRunningActions() == 0) completedAt = step;
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(calledAt, c.lastStep);
        EXPECT_EQ(completedAt, c.lastStep);
        EXPECT_FALSE(timeline->isPlaying());
        EXPECT_EQ(bodyX(root), 30.f);
        // The callback refers to locals of this pass, so the node must leave the scene before they
        // go out of scope.
        root->removeFromParent();
    }
}

TEST_F(AnimationFileTest, TheLastFrameCallbackMayStartALoopOrRemoveTheNode) {
    AnimationNode* coral = addFish();
    ActionTimeline* timeline = coral->getTimeline();
    timeline->setLastFrameCallFunc([timeline] {
        // The loop reaches a last frame on every turn, so without this the callback would run
        // again at frame 2 and restart the loop.
        timeline->clearLastFrameCallFunc();
        timeline->gotoFrameAndPlay(0, 2, true);
    });
    timeline->gotoFrameAndPlay(29);
    Director::getInstance()->step(kFilmFrame);
    EXPECT_EQ(timeline->getCurrentFrame(), 0) << "frame 30 was reached and the callback started the loop over 0..2";
    EXPECT_EQ(timeline->getEndFrame(), 2);
    EXPECT_TRUE(timeline->isLooping());
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        Director::getInstance()->step(kFilmFrame);
        frames.push_back(timeline->getCurrentFrame());
    }
    // A turn over 0..2 has three frames. The single running action checked next shows that the new
    // play replaced the old one and was not added to it.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(coral->getNumberOfRunningActions(), 1u);
    coral->removeFromParent();

    // The node is owned by the scene alone and goes away inside its own callback.
    AnimationNode* effect = addFish();
    int calls = 0;
    effect->getTimeline()->setLastFrameCallFunc([effect, &calls] {
        // Counted before the removal, because the node that holds this callback may be destroyed
        // by it. Nothing may use effect or its timeline afterwards.
        ++calls;
        effect->removeFromParent();
    });
    // Starts on the last frame, so there is nothing left to play and the end is reported right
    // away.
    effect->getTimeline()->gotoFrameAndPlay(30);
    Director::getInstance()->stepFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(AnimationFileTest, PausingTakesTheTimelineOffTheNodeAndResumingCarriesOn) {
    AnimationNode* root = addFish();
    ActionTimeline* timeline = root->getTimeline();
    timeline->gotoFrameAndPlay(0, true);
    Director::getInstance()->step(kFilmFrame);
    Director::getInstance()->step(kFilmFrame);
    timeline->pause();
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(root->getNumberOfRunningActions(), 0u);
    Director::getInstance()->stepFrames(10);
    // The ten steps made while paused leave the frame at 2, and after resume() one step gives 3:
    // the paused time is not caught up.
    EXPECT_EQ(timeline->getCurrentFrame(), 2);
    timeline->resume();
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);
    Director::getInstance()->step(kFilmFrame);
    EXPECT_EQ(timeline->getCurrentFrame(), 3);
    EXPECT_EQ(bodyX(root), 3.f);

    // Stopping the node's actions ends the play as well.
    root->stopAllActions();
    EXPECT_FALSE(timeline->isPlaying());
    // A play ended from outside does not spoil the timeline, which can be started again and puts
    // one action back on the node.
    timeline->gotoFrameAndPlay(5, true);
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);
}

TEST_F(AnimationFileTest, MissingOrDamagedFilesGiveAnEmptyNodeWhosePlayEndsAtOnce) {
    // The first text breaks off in the middle of the JSON. The second is valid JSON with a frame
    // count but no root, which counts as damaged too.
    write("broken.csb", "{\"root\": [");
    write("noroot.csb", "{\"frameCount\": 5}");
    for (const std::string name : {"absent.csb", "broken.csb", "noroot.csb"}) {
        SCOPED_TRACE(name);
        AnimationNode* node = AnimationFile::createNode(name);
        ASSERT_NE(node, nullptr);
        // The empty node still has to be in the running scene, or its timeline would not be
        // stepped.
        scene->addChild(node);
        EXPECT_FALSE(node->isLoaded());
        EXPECT_EQ(node->getChildrenCount(), 0u);
        EXPECT_TRUE(MissingContent::getInstance().contains(MissingContent::Kind::AnimationFile, name));
        int calls = 0;
        node->getTimeline()->setLastFrameCallFunc([&calls] { ++calls; });
        // Nothing is there to play, yet the callback runs once and the action ends within one
        // step, so code waiting for either is not left hanging.
        node->getTimeline()->gotoFrameAndPlay(0);
        Director::getInstance()->step(kFrame);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        node->removeFromParent();
    }
    EXPECT_FALSE(MissingContent::getInstance().contains(MissingContent::Kind::AnimationFile, "fish.csb"));
}

TEST_F(AnimationFileTest, AChangedFileIsReadAgain) {
    EXPECT_EQ(AnimationFile::createNode("fish.csb")->getTimeline()->getDuration(), 31);
    // The new text differs in root name and frame count, so a result kept from the first read
    // would fail both checks below. It also leaves out the frame rate, the children and the
    // tracks.
    write("fish.csb", R"({"frameCount": 12, "root": {"name": "Other"}})");
    AnimationNode* node = AnimationFile::createNode("fish.csb");
    EXPECT_EQ(node->getName(), "Other");
    EXPECT_EQ(node->getTimeline()->getDuration(), 12);
}

}  // namespace
