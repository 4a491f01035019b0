// Running-action bookkeeping: exact counts, and actions run or stopped from
// inside running actions.
#include <vector>

#include "CoreFixture.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

using namespace engine;

namespace {

// Tests step the director by hand, mostly by a sixtieth of a second, and check which actions are
// still counted and what they did to their nodes. An action enters the manager through runAction,
// advances in each step while its target is running, and leaves when it ends or is stopped.
// Several tests run or stop actions from inside a CallFunc, in the middle of the manager's pass,
// where the count must change at once but the pass must stay in order. As a running action holds
// its target, the manager also decides how long a removed node lives.
class ActionManagerTest : public enginetest::CoreTest {};

TEST_F(ActionManagerTest, CountDropsInTheFrameTheLastActionEnds) {
    Node* node = addNode();
    node->runAction(MoveBy::create(0.1f, Vec2(10, 0)));                               // 6 frames
    node->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create([] {})));  // 12 frames
    std::vector<std::size_t> counts;
    for (int f = 1; f <= 13; ++f) {
        director->step(enginetest::kFrame);
        counts.push_back(node->getNumberOfRunningActions());
    }
    // The move lasts 0.1 * 60 = 6 frames and the delay 0.2 * 60 = 12, so the sixth entry already
    // reads 1 and the twelfth 0. A count that dropped one frame late would shift both.
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, PollingJobSeesTheEndInTheFrameItHappens) {
    // The game waits for animations with a keyed job that polls the count.
    Node* layer = addNode();
    layer->runAction(DelayTime::create(0.1f));
    int seenIdleAt = 0;
    int frame = 0;
    layer->schedule(
        [&](float) {
            // The second condition keeps the first idle frame; later frames are idle too and would
            // overwrite it.
            if (layer->getNumberOfRunningActions() == 0 && seenIdleAt == 0) seenIdleAt = frame;
        },
        "WaitClearing");
    // The loop counts in the outer variable because the job reads it by reference.
    for (frame = 1; frame <= 10; ++frame) director->step(enginetest::kFrame);
    EXPECT_EQ(seenIdleAt, 6);  // actions run before jobs; the action ended in frame 6
}

TEST_F(ActionManagerTest, StoppingItselfFromInsideACallEndsTheSequence) {
    Node* node = addNode();
    bool later = false;
    // The call captures this variable by reference, since the sequence's address is known only
    // after create has returned.
    Action* sequence = nullptr;
    sequence = Sequence::create(CallFunc::create([&] { node->stopAction(sequence); }),
                                CallFunc::create([&] { later = true; }), DelayTime::create(1.f));
    node->runAction(sequence);
    // A second action keeps the node busy, so the count can show that just the stopped sequence
    // left.
    node->runAction(DelayTime::create(1.f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    director->step(enginetest::kFrame);
    // Calls take no time, so the second one would have run in this same step had the sequence gone
    // on.
    EXPECT_FALSE(later);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    director->step(enginetest::kFrame);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionManagerTest, StopAllOnItsOwnTargetFromInsideACall) {
    Node* node = addNode();
    Node* other = addNode();
    int afterCalls = 0;
    node->runAction(DelayTime::create(1.f));
    // The stopper sits between an action that was already stepped in this pass and one that is
    // still to come, so both sides of the manager's position are covered.
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++afterCalls; })));
    node->runAction(CallFunc::create([&] { ++afterCalls; }));  // after the stopper: never stepped
    // The move needs 0.05 * 60 = 3 frames: the one with the stop and the two after it. Losing the
    // step in the first frame would leave it short of (3, 0).
    other->runAction(MoveBy::create(0.05f, Vec2(3, 0)));
    director->step(enginetest::kFrame);
    EXPECT_EQ(afterCalls, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);  // other targets go on
    director->step(enginetest::kFrame);
    director->step(enginetest::kFrame);
    EXPECT_EQ(other->getPosition(), Vec2(3, 0));
}

TEST_F(ActionManagerTest, ActionsRunFromInsideACallStartNextFrame) {
    Node* node = addNode();
    Node* other = addNode();
    std::vector<int> order;
    int frame = 1;
    node->runAction(CallFunc::create([&] {
        order.push_back(1);
        // Each entry is the frame times ten plus the call's number, so 22 means call 2 ran in
        // frame 2. Had it started in the frame it was added, it would read 12.
        node->runAction(Sequence::create(CallFunc::create([&] { order.push_back(frame * 10 + 2); })));
        other->runAction(Sequence::create(CallFunc::create([&] { order.push_back(frame * 10 + 3); })));
        node->runAction(DelayTime::create(enginetest::kFrame));
        EXPECT_EQ(node->getNumberOfRunningActions(), 3u);  // the call itself and the two it ran
    }));
    director->step(enginetest::kFrame);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // The first call has ended, which leaves the new sequence and the delay of one frame. Both end
    // in the next step.
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    frame = 2;
    director->step(enginetest::kFrame);
    EXPECT_EQ(order, (std::vector<int>{1, 22, 23}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, TargetRemovedByItsOwnCallIsReleasedAfterThePass) {
    bool destroyed = false;
    auto* node = enginetest::TrackedNode::create(&destroyed);
    scene->addChild(node);
    // It starts as true so that the check below also fails if the call never runs.
    bool destroyedDuringCall = true;
    node->runAction(Sequence::create(CallFunc::create([&] {
                                         node->removeFromParent();
                                         destroyedDuringCall = destroyed;
                                     }),
                                     CallFunc::create([] { ADD_FAILURE() << "cleanup stops the sequence"; })));
    director->step(enginetest::kFrame);
    // The node has left its parent but must outlive the call that removed it, since the manager is
    // still working through its actions. It is gone by the end of the step.
    EXPECT_FALSE(destroyedDuringCall);
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionManagerTest, RunningActionsRetainTheirTarget) {
    bool destroyed = false;
    auto* node = enginetest::TrackedNode::create(&destroyed);
    scene->addChild(node);
    node->runAction(DelayTime::create(0.1f));
    node->removeFromParentAndCleanup(false);  // leaves its actions (paused, as it left the scene)
    director->step(enginetest::kFrame);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // This drops the last hold on the node and destroys it, so the pointer must not be used
    // afterwards.
    node->stopAllActions();
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionManagerTest, PausedTargetsStandStill) {
    Node* detached = Node::create();
    // The node is not in the scene yet, so its move waits until it is added further down.
    detached->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    Node* node = addNode();
    node->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    director->step(enginetest::kFrame);
    node->pause();
    frames(10);
    EXPECT_EQ(detached->getPosition(), Vec2::ZERO);  // not running: paused
    EXPECT_TRUE(node->getPosition().equals(Vec2(10, 0)));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->resume();
    scene->addChild(detached);
    // The moves cover 10 units a frame. The detached node needs all six frames, while the other
    // did one before its pause and needs five; the sixth must not carry it past 60.
    frames(6);
    EXPECT_EQ(detached->getPosition(), Vec2(60, 0));
    EXPECT_EQ(node->getPosition(), Vec2(60, 0));
}

TEST_F(ActionManagerTest, TagsSelectActions) {
    Node* node = addNode();
    for (int tag : {1, 2, 1}) node->runAction(DelayTime::create(1.f))->setTag(tag);
    EXPECT_EQ(node->getActionByTag(2)->getTag(), 2);
    // Two actions carry tag 1 and this stops just one of them, taking the count from 3 to 2. The
    // call for all with the tag then removes the other.
    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    node->stopAllActionsByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
}

TEST_F(ActionManagerTest, CleanupOnRemovalStopsActionsAndJobs) {
    Node* parent = addNode();
    Node* child = Node::create();
    parent->addChild(child);
    child->runAction(DelayTime::create(1.f));
    int runs = 0;
    child->schedule([&](float) { ++runs; }, "job");
    director->step(enginetest::kFrame);
    ASSERT_EQ(runs, 1);
    // Without this extra reference the removal could destroy the child before it is questioned
    // below; the release at the end pairs with it.
    child->retain();
    parent->removeChild(child, true);
    director->step(enginetest::kFrame);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("job"));
    EXPECT_EQ(runs, 1);
    child->release();
}

TEST_F(ActionManagerTest, TargetsKeepTheirOrderOfArrivalWhileRecordsComeAndGo) {
    // More targets than the manager keeps records for in one block; the
    // records of targets whose actions ended are taken again by new ones.
    std::vector<Node*> nodes;
    for (int i = 0; i < 150; ++i) nodes.push_back(addNode());
    std::vector<int> order;
    const auto record = [&order](int i) { return CallFunc::create([&order, i] { order.push_back(i); }); };
    for (int i = 0; i < 100; ++i) nodes[i]->runAction(DelayTime::create(1.f));
    // These fifty end in the first step and free their records, while the hundred delays stay.
    for (int i = 100; i < 150; ++i) nodes[i]->runAction(record(i));
    director->step(enginetest::kFrame);
    for (int i = 149; i >= 100; --i) nodes[i]->runAction(record(i));
    // These nodes still have their delays, so they keep their old places and run as 0 to 50
    // although they are given their calls in falling order.
    for (int i = 50; i >= 0; --i) nodes[i]->runAction(record(i));
    // The first step logged 100 to 149, which must not count in the comparison.
    order.clear();
    director->step(enginetest::kFrame);
    std::vector<int> expected;
    for (int i = 0; i <= 50; ++i) expected.push_back(i);      // still running their delays
    for (int i = 149; i >= 100; --i) expected.push_back(i);   // new arrivals, in the order they came
    EXPECT_EQ(order, expected);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActions(), 100u);
}

TEST_F(ActionManagerTest, PauseOutlastsTheActionsAndAnEndedActionCanBeStoppedAfterItsNodeIsGone) {
    Node* node = addNode();
    node->pause();  // no actions yet
    // The pause belongs to the node and not to its actions, so an action added later is held as
    // well. The three frames that follow would otherwise have finished the move.
    RefPtr<Action> kept = node->runAction(MoveBy::create(0.05f, Vec2(30, 0)));
    frames(3);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    node->resume();
    frames(3);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    node->removeFromParent();  // gone, while the game still holds its action
    Node* other = addNode();
    other->runAction(DelayTime::create(1.f));
    // This action has ended and its target has left the scene, so stopping it through another node
    // must find nothing and leave that node's delay running.
    other->stopAction(kept);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActions(), 1u);
}

}  // namespace
