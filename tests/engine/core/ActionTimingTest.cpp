// Frame-exact timing of actions at 60 frames per second.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixture.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionTween.h"

using namespace engine;
using enginetest::kFrame;

namespace {

// Runs actions on nodes of a live scene in steps of 1/60 s and checks in which frame their
// callbacks fire and which values the nodes hold on the way and at the end. Tests of values
// advance with frames(n), which leaves frameNumber alone. Tests of callbacks loop over frameNumber
// themselves, so a callback can record the frame it runs in. Seconds times 60 give the expected
// frame: 0.5 s ends in frame 30.
class ActionTiming : public enginetest::CoreTest {
protected:
    // The frame being run, counted from 1 by the tests' loops.
    int frameNumber = 0;
};

// Both lists have one entry per call. Delays add up from call to call, so {0.5, 0.25} expects
// frames 30 and 45.
struct SequenceCase {
    std::vector<float> delays;   // a delay before each call
    std::vector<int> callFrames;  // frame in which each call fires
};

class SequenceCallTiming : public ActionTiming, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceCallTiming, CallFiresInTheFrameInWhichTheTimeBeforeItHasPassed) {
    const SequenceCase& c = GetParam();
    Node* node = addNode();
    std::vector<int> calls;
    std::vector<FiniteTimeAction*> parts;
    for (float d : c.delays) {
        // A delay of zero adds no DelayTime at all, so the call directly follows the part before
        // it or leads the sequence.
        if (d > 0.f) parts.push_back(DelayTime::create(d));
        parts.push_back(CallFunc::create([&] { calls.push_back(frameNumber); }));
    }
    node->runAction(Sequence::create(parts));
    // The limit of 200 ends the loop if the sequence never finishes; the longest case needs 45
    // frames. The counter moves on after the step, so callbacks see the number of the frame they
    // run in.
    for (frameNumber = 1; frameNumber <= 200 && node->getNumberOfRunningActions() > 0; ++frameNumber)
        director->step(kFrame);
    EXPECT_EQ(calls, c.callFrames);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The last case shows that time left over in a frame goes to the next part: 1/24 s is 2.5 frames,
// so the first call fires in frame 3, while the second is due at 5.0 frames and fires in frame 5.
// Starting the second delay afresh at frame 3 would give frame 6.
INSTANTIATE_TEST_SUITE_P(
    Frames, SequenceCallTiming,
    ::testing::Values(
        // A leading call fires in the first frame.
        SequenceCase{{0.f}, {1}},
        // Consecutive calls fire in the same frame.
        SequenceCase{{0.5f, 0.f, 0.f}, {30, 30, 30}},
        SequenceCase{{0.5f, 0.25f}, {30, 45}},
        // Cell moves of 1/12 s: 5 frames each, no drift over many of them.
        SequenceCase{{1.f / 12, 1.f / 12, 1.f / 12, 1.f / 12, 1.f / 12, 1.f / 12}, {5, 10, 15, 20, 25, 30}},
        SequenceCase{{0.083333336f, 0.16666667f}, {5, 15}},
        // Times between frames: the call fires in the first frame that reaches them.
        SequenceCase{{1.f / 24, 1.f / 24}, {3, 5}}));

// 1/60 has no exact float form, so a sum of steps can land slightly beside 0.5. Checks after 29
// and 30 steps pin the end to one frame.
TEST_F(ActionTiming, DelayFinishesOnItsThirtiethStepAndIsCountedUntilThen) {
    Node* node = addNode();
    node->runAction(DelayTime::create(0.5f));
    frames(29);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, SpawnLastsAsLongAsItsLongestPart) {
    Node* node = addNode();
    bool called = false;
    node->runAction(Spawn::create(MoveBy::create(0.25f, Vec2(30, 0)), DelayTime::create(0.5f),
                                  CallFunc::create([&] { called = true; })));
    frames(1);
    EXPECT_TRUE(called);  // the instant part fires at once
    frames(14);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));  // the move is over after 15 frames
    frames(14);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, CompositesOfManyPartsKeepEveryPartAndItsOrder) {
    Node* node = addNode();
    // Six parts in a spawn, each calling after its own delay; listed longest first.
    std::vector<int> calls;
    std::vector<FiniteTimeAction*> parts;
    // A delay of k/12 s lasts 5 * k frames, so part 6 fires in frame 30 and records 630. Frame
    // numbers stay below 100, which keeps part and frame apart in the sum.
    for (int k = 6; k >= 1; --k)
        parts.push_back(Sequence::create(DelayTime::create(static_cast<float>(k) / 12.f),
                                         CallFunc::create([&calls, k, this] { calls.push_back(k * 100 + frameNumber); })));
    // The null lands between parts 5 and 4; it must be skipped without cutting off the parts
    // behind it.
    parts.insert(parts.begin() + 2, nullptr);  // left out
    node->runAction(Spawn::create(parts));
    for (frameNumber = 1; frameNumber <= 40 && node->getNumberOfRunningActions() > 0; ++frameNumber)
        director->step(kFrame);
    EXPECT_EQ(calls, (std::vector<int>{105, 210, 315, 420, 525, 630}));

    // Five moves one after another, then the same moves backwards, last one first.
    node->setPosition(Vec2::ZERO);
    // The RefPtr keeps the sequence alive after it has finished, because reverse() is called on it
    // later. The distances are powers of two, so the position tells which moves have run: 31 means
    // all five.
    RefPtr<Sequence> moves = Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), MoveBy::create(0.1f, Vec2(2, 0)),
                                              MoveBy::create(0.1f, Vec2(4, 0)), MoveBy::create(0.1f, Vec2(8, 0)),
                                              MoveBy::create(0.1f, Vec2(16, 0)));
    node->runAction(moves);
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(31, 0));
    node->runAction(moves->reverse());
    // Six frames undo one move of 0.1 s. The last move comes first, so 31 - 16 leaves 15; undoing
    // the first move would leave 30.
    frames(6);
    EXPECT_TRUE(node->getPosition().equals(Vec2(15, 0)));
    frames(24);
    EXPECT_TRUE(node->getPosition().equals(Vec2::ZERO));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST(ActionValues, ChannelBytesRoundHalfAwayFromZeroAndClamp) {
    // The inputs sit on the edges of rounding. Adding 0.5f to 0.49999997f already gives 1 in
    // float, so adding a half and cutting off would fail there. 254.5 tells rounding away from
    // zero from rounding to even, which gives 254. -0.5 and 255.5 round to -1 and 256 and need the
    // clamp.
    const std::vector<std::pair<float, int>> cases = {
        {0.f, 0},      {0.49999997f, 0}, {0.5f, 1},    {1.4999999f, 1}, {1.5f, 2},   {127.5f, 128},
        {254.49998f, 254}, {254.5f, 255}, {255.4f, 255}, {255.5f, 255},  {300.f, 255}, {-0.4f, 0},
        {-0.5f, 0},    {-20.f, 0},
    };
    for (const auto& [value, byte] : cases) EXPECT_EQ(roundToByte(value), byte) << value;
}

TEST_F(ActionTiming, RepeatRunsItsActionTheGivenNumberOfTimes) {
    Node* node = addNode();
    std::vector<int> calls;
    node->runAction(Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                       calls.push_back(frameNumber);
                                   })),
                                   3));
    // The loop runs on to frame 30, so a fourth round would show up as a call in frame 24.
    for (frameNumber = 1; frameNumber <= 30; ++frameNumber) {
        director->step(kFrame);
        if (frameNumber == 18) {
            EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        }
    }
    EXPECT_EQ(calls, (std::vector<int>{6, 12, 18}));
}

TEST_F(ActionTiming, RepeatForeverNeverCompletesAndKeepsItsPeriod) {
    Node* node = addNode();
    std::vector<int> calls;
    auto* forever = RepeatForever::create(
        Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { calls.push_back(frameNumber); })));
    node->runAction(forever);
    // 600 frames are 10 s, or 40 rounds of 15 frames. A small error carried from round to round
    // would show in the late entries.
    for (frameNumber = 1; frameNumber <= 600; ++frameNumber) director->step(kFrame);
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    ASSERT_EQ(calls.size(), 40u);
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], static_cast<int>(15 * (i + 1)));
}

TEST_F(ActionTiming, RepeatForeverOfALeadingCallFiresOncePerRoundAtTheRoundStart) {
    Node* node = addNode();
    std::vector<int> calls;
    node->runAction(RepeatForever::create(
        Sequence::create(CallFunc::create([&] { calls.push_back(frameNumber); }), DelayTime::create(0.5f))));
    // The loop goes one frame past the last expected call, so calls that each came a frame late
    // would be recorded as 31 and 61.
    for (frameNumber = 1; frameNumber <= 61; ++frameNumber) director->step(kFrame);
    // Round two starts when the first 0.5 s have passed, at the end of frame 30.
    EXPECT_EQ(calls, (std::vector<int>{1, 30, 60}));
}

TEST_F(ActionTiming, IntervalActionsReachTheirEndValuesExactly) {
    Node* node = addNode();
    node->setPosition(10, 20);
    node->setScale(2.f);
    node->setRotation(350.f);
    node->setOpacity(200);
    node->setColor(Color3B(10, 20, 30));
    node->runAction(MoveTo::create(0.5f, Vec2(130, -40)));
    node->runAction(ScaleTo::create(0.5f, 0.4f, 1.25f));
    node->runAction(RotateTo::create(0.5f, 10.f));
    node->runAction(FadeTo::create(0.5f, 51));
    node->runAction(TintTo::create(0.5f, 255, 0, 128));
    // Halfway, x is (10 + 130) / 2 = 70 and the x scale is (2 + 0.4) / 2 = 1.2.
    frames(15);
    EXPECT_TRUE(node->getPosition().equals(Vec2(70, -10)));
    EXPECT_NEAR(node->getScaleX(), 1.2f, 1e-5);
    EXPECT_NEAR(node->getRotation(), 360.f, 1e-4);  // the short way round: 350 -> 370
    frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(130, -40));
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.4f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.25f);
    // Adding a turn and taking the remainder accepts 10 as well as 370 as the final angle.
    EXPECT_NEAR(std::fmod(node->getRotation() + 360.f, 360.f), 10.f, 1e-4);
    EXPECT_EQ(node->getOpacity(), 51);
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 128));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, RelativeActionsStartFromTheStateAtTheirStart) {
    Node* node = addNode();
    node->setPosition(100, 100);
    node->setScale(2.f);
    node->setColor(Color3B(100, 100, 100));
    // Two moves at once add up; by-actions inside a sequence start where the one before ended.
    node->runAction(MoveBy::create(0.25f, Vec2(20, 0)));
    // Both moves have to add to the current position. If they wrote start plus offset, the later
    // write would put one axis back to 100.
    node->runAction(MoveBy::create(0.25f, Vec2(0, -40)));
    // The scale goes from 2 to 3 to 1.5; a second part that started from the original 2 would end
    // at 1.
    node->runAction(Sequence::create(ScaleBy::create(0.25f, 1.5f), ScaleBy::create(0.25f, 0.5f)));
    node->runAction(Sequence::create(RotateBy::create(0.25f, 90.f), RotateBy::create(0.25f, -30.f)));
    node->runAction(TintBy::create(0.25f, 200, -200, 10));
    frames(30);
    EXPECT_TRUE(node->getPosition().equals(Vec2(120, 60)));
    EXPECT_FLOAT_EQ(node->getScale(), 1.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 60.f);
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 110));  // clamped per channel
}

TEST_F(ActionTiming, BezierFollowsTheCubicCurveRelativeToTheStart) {
    Node* node = addNode();
    node->setPosition(10, 10);
    BezierConfig config{Vec2(0, 5), Vec2(-10, -5), Vec2(-10, 10)};
    node->runAction(BezierBy::create(0.5f, config));
    // Half of the 30 frames gives t = 0.5, where the offset is (-5, 1.25) and the node stands at
    // (5, 11.25).
    frames(15);
    // At t = 0.5: 3/8 c1 + 3/8 c2 + 1/8 end.
    EXPECT_TRUE(node->getPosition().equals(Vec2(10 - 3.75f - 1.25f, 10 + 1.875f - 1.875f + 1.25f)));
    frames(15);
    EXPECT_TRUE(node->getPosition().equals(Vec2(0, 20)));

    Node* other = addNode();
    other->setPosition(50, 50);
    // BezierTo takes its points as positions, not offsets: the end is (100, 50) itself.
    other->runAction(BezierTo::create(0.25f, {Vec2(60, 80), Vec2(90, 80), Vec2(100, 50)}));
    frames(15);
    EXPECT_TRUE(other->getPosition().equals(Vec2(100, 50)));
}

TEST_F(ActionTiming, EasingsReshapeTimeAndEndExactly) {
    Node* back = addNode();
    Node* sine = addNode();
    Node* circle = addNode();
    Node* backIn = addNode();
    back->runAction(EaseBackOut::create(MoveTo::create(0.5f, Vec2(100, 0))));
    sine->runAction(EaseSineInOut::create(MoveTo::create(0.5f, Vec2(100, 0))));
    circle->runAction(EaseCircleActionInOut::create(MoveTo::create(0.5f, Vec2(100, 0))));
    backIn->runAction(EaseBackIn::create(MoveTo::create(0.5f, Vec2(100, 0))));
    // The checks fall after 3, 15, 24 and 30 of 30 frames, which is t = 0.1, 0.5, 0.8 and 1. The
    // in-out curves are symmetric, so they pass half the distance at t = 0.5.
    frames(3);
    EXPECT_LT(backIn->getPositionX(), 0.f);  // pulls back first
    frames(12);
    EXPECT_NEAR(sine->getPositionX(), 50.f, 1e-3);
    EXPECT_NEAR(circle->getPositionX(), 50.f, 1e-3);
    frames(9);
    EXPECT_GT(back->getPositionX(), 100.f);  // overshoots before settling
    frames(6);
    for (Node* n : {back, sine, circle, backIn}) EXPECT_EQ(n->getPosition(), Vec2(100, 0));
}

TEST_F(ActionTiming, BlinkTogglesVisibilityAndRestoresIt) {
    Node* node = addNode();
    node->runAction(Blink::create(1.f, 2));  // hidden, shown, hidden, shown: 15 frames each
    std::vector<bool> visible;
    for (int f = 1; f <= 60; ++f) {
        director->step(kFrame);
        // Samples frames 7, 22, 37 and 52, in the middle of the phases and away from the toggling
        // frames.
        if (f % 15 == 7) visible.push_back(node->isVisible());
    }
    EXPECT_EQ(visible, (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(node->isVisible());

    node->runAction(Blink::create(1.f, 2));
    frames(5);
    // If the node were visible here, the check after stopping would prove nothing.
    ASSERT_FALSE(node->isVisible());
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTiming, InstantVisibilityAndRemoval) {
    Node* node = addNode();
    bool destroyed = false;
    auto* child = enginetest::TrackedNode::create(&destroyed);
    node->addChild(child);
    node->runAction(Sequence::create(Hide::create(), DelayTime::create(0.1f), Show::create()));
    // RemoveSelf takes the child out from within the child's own sequence in frame 6. The child is
    // destroyed by the end of that frame, so the pointer must not be used afterwards.
    child->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
    frames(1);
    EXPECT_FALSE(node->isVisible());
    frames(5);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_TRUE(destroyed);  // nothing else held it
}

TEST_F(ActionTiming, TargetedActionRunsOnItsTargetAndCountsOnTheRunner) {
    Node* runner = addNode();
    Node* other = addNode();
    // The move changes other but is a part of runner's sequence, so other has no running action of
    // its own. The call behind it fires in frame 15, in which the move ends.
    runner->runAction(Sequence::create(TargetedAction::create(other, MoveBy::create(0.25f, Vec2(0, 60))),
                                       CallFuncN::create([&](Node* n) { n->setTag(7); })));
    frames(14);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(runner->getNumberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(other->getPosition(), Vec2(0, 60));
    EXPECT_EQ(runner->getPosition(), Vec2::ZERO);
    EXPECT_EQ(runner->getTag(), 7);  // CallFuncN gets the node the sequence runs on
    EXPECT_EQ(runner->getNumberOfRunningActions(), 0u);
}

// A node that can be the target of an ActionTween, because it implements the delegate interface.
// Entry i of values and entry i of keys come from the same call.
class TweenNode : public Node, public ActionTweenDelegate {
public:
    static TweenNode* create() { return createWithInit<TweenNode>(); }
    void updateTweenAction(float value, const std::string& key) override {
        values.push_back(value);
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

TEST_F(ActionTiming, ActionTweenFeedsTheNamedValue) {
    auto* node = TweenNode::create();
    scene->addChild(node);
    // 0.05 s are 3 frames, so the values are 20, 30 and 40; the start value 10 is not reported.
    // The fourth frame shows that nothing follows the end.
    node->runAction(ActionTween::create(0.05f, "width", 10.f, 40.f));
    frames(4);
    EXPECT_EQ(node->values.size(), 3u);
    EXPECT_FLOAT_EQ(node->values[0], 20.f);
    EXPECT_FLOAT_EQ(node->values.back(), 40.f);
    EXPECT_EQ(node->keys[0], "width");
}

TEST_F(ActionTiming, ClonesAndReversesRunIndependently) {
    Node* a = addNode();
    Node* b = addNode();
    // The RefPtr holds the sequence for the whole test: it is cloned, reversed and run again after
    // its first run.
    RefPtr<Sequence> move = Sequence::create(MoveBy::create(0.25f, Vec2(40, 0)), MoveBy::create(0.25f, Vec2(0, 20)));
    a->runAction(move);
    b->runAction(move->clone());
    frames(30);
    EXPECT_EQ(a->getPosition(), Vec2(40, 20));
    EXPECT_EQ(b->getPosition(), Vec2(40, 20));
    a->runAction(move->reverse());
    frames(30);
    EXPECT_TRUE(a->getPosition().equals(Vec2::ZERO));
    // A finished action can be run again.
    b->runAction(move);
    frames(30);
    // The second run starts from b's current position: (40, 20) + (40, 20).
    EXPECT_EQ(b->getPosition(), Vec2(80, 40));
}

}  // namespace
