/*
 * Runs frame animations on sprites in fixed steps of 1/60 s and checks which frame shows in which
 * step, when the action ends, and how sequences built by name share one cached animation. The
 * fixture sets up a running scene; a test registers frames, turns them into an animation directly
 * or through CommonUtils, steps the director and compares frame pointers. The director and both
 * caches outlive a test, so the fixture empties the frame cache and the tests that build sequences
 * by name remove their keys themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/Animate.h"
#include "engine/animation/AnimationCache.h"
#include "engine/base/MissingContent.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "services/CommonUtils.h"

using engine::Animate;
using engine::Animation;
using engine::AnimationCache;
using engine::Director;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using VeskoLibrary::CommonUtils;

namespace {

// Six steps make 0.1 s, the delay used in several of the tests.
constexpr float kFrame = 1.f / 60.f;

// A running scene and numbered placeholder frames "name_n.png" in the sprite-frame cache.
class AnimateTest : public ::testing::Test {
protected:
    // The step at the end gets the scene going before the test begins, so step 1 counted in a test
    // is the first one after its action has started.
    void SetUp() override {
        Director::getInstance()->reset();
        engine::MissingContent::getInstance().clear();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step(kFrame);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        // Tests may use the same frame names again, so none of these frames may be left for the
        // next one.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
    }
    // File names count from 1 but the vector from 0: name_1.png is frames[0]. The tests compare
    // with the returned pointers and so need no lookup in the cache.
    static std::vector<SpriteFrame*> addFrames(const std::string& name, int count) {
        std::vector<SpriteFrame*> frames;
        for (int n = 1; n <= count; ++n) {
            SpriteFrame* frame = SpriteFrame::create(Size(float(10 * n), 10));
            SpriteFrameCache::getInstance()->addSpriteFrame(frame, name + "_" + std::to_string(n) + ".png");
            frames.push_back(frame);
        }
        return frames;
    }
    Sprite* addSprite(SpriteFrame* frame) {
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        scene->addChild(sprite);
        return sprite;
    }
    // Index into `frames` of the frame the sprite shows, -1 for any other.
    static int shownIndex(const Sprite* sprite, const std::vector<SpriteFrame*>& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (sprite->getSpriteFrame() == frames[i]) return int(i);
        return -1;
    }

    engine::Scene* scene = nullptr;
};

// Expected steps for one delay, with 1 as the first step after the action has started.
struct TimingCase {
    float delay;
    std::vector<int> changeSteps;  // step in which frame 1, 2 ... first shows
    int doneStep;
};

// A frame shows in the first step that reaches its start time. A delay of 0.1 s is 6 steps, giving
// 6, 12 and the end at 18. A delay of 1/24 s is 2.5 steps: 2.5 is reached in step 3, 5 in step 5,
// and the end at 7.5 in step 8.
TEST_F(AnimateTest, EachFrameShowsInTheStepItsStartTimeIsReachedAndTheActionEndsWithTheLastDelay) {
    for (const TimingCase& c : {TimingCase{0.1f, {6, 12}, 18}, TimingCase{1.f / 24, {3, 5}, 8}}) {
        SCOPED_TRACE(c.delay);
        const std::vector<SpriteFrame*> frames = addFrames("walk", 3);
        SpriteFrame* original = SpriteFrame::create(Size(5, 5));
        Sprite* sprite = addSprite(original);
        Animation* animation = Animation::createWithSpriteFrames(frames, c.delay);
        sprite->runAction(Animate::create(animation));
        // Checked before any step, so the frame must have been set by starting the action.
        EXPECT_EQ(shownIndex(sprite, frames), 0) << "the first frame shows when the action starts";

        std::vector<int> changes;
        int doneAt = -1;
        int shown = 0;
        // The limit of 30 lies well past the latest end, step 18, and keeps an action that never
        // ends from hanging the test.
        for (int step = 1; step <= 30 && doneAt < 0; ++step) {
            Director::getInstance()->step(kFrame);
            // The frame is looked at before the action count, so a change in the very last step
            // would be noted too.
            if (shownIndex(sprite, frames) != shown) {
                shown = shownIndex(sprite, frames);
                changes.push_back(step);
            }
            if (sprite->getNumberOfRunningActions() == 0) doneAt = step;
        }
        EXPECT_EQ(changes, c.changeSteps);
        EXPECT_EQ(doneAt, c.doneStep);
        EXPECT_EQ(shownIndex(sprite, frames), 2) << "without restoring, the last frame stays";
        sprite->removeFromParent();
    }
}

TEST_F(AnimateTest, RestoresTheOriginalFrameAtTheEndAndWhenStopped) {
    const std::vector<SpriteFrame*> frames = addFrames("glow", 4);
    SpriteFrame* original = SpriteFrame::create(Size(5, 5));
    Sprite* sprite = addSprite(original);
    // The animation is used by two actions over many steps. The reference keeps it alive after the
    // first action has ended and let go of it.
    engine::RefPtr<Animation> animation = Animation::createWithSpriteFrames(frames, 0.05f);
    animation->setRestoreOriginalFrame(true);

    sprite->runAction(Animate::create(animation));
    Director::getInstance()->stepFrames(6);  // 0.1 s: frame 2
    // 0.1 s at 0.05 s a frame is the start of the third frame, index 2.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
    Director::getInstance()->stepFrames(6);  // 0.2 s: the end
    // Four frames of 0.05 s end at 0.2 s, and the frame from before the action is back in that
    // same step.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getSpriteFrame(), original);

    engine::Action* running = sprite->runAction(Animate::create(animation));
    Director::getInstance()->stepFrames(4);
    // Four steps are about 0.067 s, which falls into the second frame.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[1]);
    sprite->stopAction(running);
    // No step follows the stop, so stopping itself has to put the old frame back.
    EXPECT_EQ(sprite->getSpriteFrame(), original);
}

TEST_F(AnimateTest, RepeatsWithinASequenceShowFramesByTheirTimeInEachPass) {
    // Two passes of two frames of 0.1 s inside a sequence, which drives its parts
    // through update(t) only.
    const std::vector<SpriteFrame*> frames = addFrames("blink", 2);
    Sprite* sprite = addSprite(frames[0]);
    // The last argument is the number of passes: 2 x 2 x 0.1 s = 0.4 s, or 24 steps.
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.1f, 2);
    bool called = false;
    sprite->runAction(engine::Sequence::create(Animate::create(animation),
                                               engine::CallFunc::create([&called] { called = true; })));
    std::vector<int> shown;
    for (int step = 1; step <= 24; ++step) {
        Director::getInstance()->step(kFrame);
        if (step % 6 == 0) shown.push_back(shownIndex(sprite, frames));
    }
    // Samples at 0.1, 0.2, 0.3 and 0.4 s. At 0.2 s the second pass begins with frame 0 again; at
    // 0.4 s the action is over and stays on its last frame instead of wrapping round to 0.
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_TRUE(called);
}

TEST_F(AnimateTest, FrameSequencesWithTheSameKeyShareOneCachedAnimation) {
    const std::vector<SpriteFrame*> fire = addFrames("fire", 5);
    std::string key1, key2;
    Animate* first = CommonUtils::createFSAnimate("fire", 5, 0.1f, true, &key1);
    Animate* second = CommonUtils::createFSAnimate("fire", 5, 0.1f, true, &key2);
    // The key joins name, frame count, delay with six decimals and the flag for running back.
    // Calls that agree in all four share one animation.
    EXPECT_EQ(key1, "fire_5_0.100000_1");
    EXPECT_EQ(key2, key1);
    // The actions must be separate, as each keeps its own progress. Only the animation behind them
    // is shared.
    ASSERT_NE(first, second);
    ASSERT_EQ(first->getAnimation(), second->getAnimation());
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation(key1), first->getAnimation());

    std::vector<SpriteFrame*> shown;
    for (const auto& frame : first->getAnimation()->getFrames()) shown.push_back(frame->getSpriteFrame());
    // With the flag set the frames run forward and then back without repeating either end: 1 2 3 4
    // 5 4 3 2. That is 8 frames, hence 0.8 s and not 0.5 s.
    EXPECT_EQ(shown, (std::vector<SpriteFrame*>{fire[0], fire[1], fire[2], fire[3], fire[4], fire[3], fire[2], fire[1]}));
    EXPECT_FLOAT_EQ(first->getDuration(), 0.8f);

    std::string plainKey;
    Animate* plain = CommonUtils::createFSAnimate("fire", 3, 0.1f, false, &plainKey);
    EXPECT_EQ(plainKey, "fire_3_0.100000_0");
    EXPECT_EQ(plain->getAnimation()->getFrames().size(), 3u);
    // Count and flag both differ from the first key, so this call must not get the animation
    // cached before.
    EXPECT_NE(plain->getAnimation(), first->getAnimation());

    // Removing a key empties the cache entry only; actions that already hold the animation go on
    // using it.
    CommonUtils::removeFSAnimate(key1);
    CommonUtils::removeFSAnimate(plainKey);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation(key1), nullptr);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation(plainKey), nullptr);
    // The actions made before keep their animation.
    EXPECT_EQ(first->getAnimation()->getFrames().size(), 8u);
}

TEST_F(AnimateTest, FrameListSequencesUseTheListedFramesAndKeyTheListWithTheDelay) {
    const std::vector<SpriteFrame*> frames = addFrames("name", 3);
    std::string key;
    Animate* animate = CommonUtils::createFSAnimate("name", std::vector<int>{3, 1, 2}, 0.08f, &key);
    // The key lists the frame numbers in the order given, followed by the delay.
    EXPECT_EQ(key, "name_3_1_2_0.080000");
    std::vector<SpriteFrame*> shown;
    for (const auto& frame : animate->getAnimation()->getFrames()) shown.push_back(frame->getSpriteFrame());
    EXPECT_EQ(shown, (std::vector<SpriteFrame*>{frames[2], frames[0], frames[1]}));
    // The key is optional: with null the call still finds the animation cached by the first one.
    EXPECT_EQ(CommonUtils::createFSAnimate("name", std::vector<int>{3, 1, 2}, 0.08f, nullptr)->getAnimation(),
              animate->getAnimation());

    std::string orderedKey;
    CommonUtils::createFSAnimate("name", std::vector<int>{1, 2, 3}, 0.08f, &orderedKey);
    // The same frames in another order are another sequence and need a key of their own.
    EXPECT_EQ(orderedKey, "name_1_2_3_0.080000");
    CommonUtils::removeFSAnimate(key);
    CommonUtils::removeFSAnimate(orderedKey);
}

// Only gap_1.png exists. The other two frames still take 0.1 s each, so the length stays 0.3 s.
TEST_F(AnimateTest, MissingFramesKeepTheirTimeAndAreRecorded) {
    const std::vector<SpriteFrame*> frames = addFrames("gap", 1);
    Sprite* sprite = addSprite(frames[0]);
    std::string key;
    Animate* animate = CommonUtils::createFSAnimate("gap", 3, 0.1f, false, &key);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.3f);
    EXPECT_TRUE(engine::MissingContent::getInstance().contains(engine::MissingContent::Kind::SpriteFrame, "gap_2.png"));
    sprite->runAction(animate);
    Director::getInstance()->stepFrames(12);
    // At 0.2 s the third frame is due. With no picture for it or the second, the sprite keeps the
    // first one and the action runs on.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[0]);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    Director::getInstance()->stepFrames(6);
    // 18 steps are 0.3 s, the full length with the two absent frames counted.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    CommonUtils::removeFSAnimate(key);
}

}  // namespace
