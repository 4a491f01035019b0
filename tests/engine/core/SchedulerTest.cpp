// Keyed jobs, per-frame updates, the main-thread queue and the order of a frame.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

using namespace engine;

namespace {

// Checks in which frame, and in which order within it, the scheduler runs its work. Tests register
// keyed jobs on nodes, updates on target pointers or functions for the main thread, then step the
// director by hand while the callbacks write to local variables. Within one step the order is
// actions, updates, jobs, posted functions, the scene change and drawing, and several expected
// lists depend on it. The callbacks capture those locals by reference, so no frame may be stepped
// with them once the test has returned.
class SchedulerTest : public enginetest::CoreTest {
protected:
    Scheduler* scheduler() { return director->getScheduler(); }
};

struct JobCase {
    const char* name;
    float interval;
    // Counts the runs after the first, so 2 means three runs in total.
    unsigned repeat;
    float delay;
    std::vector<int> frames;  // frames (from 1) in which the job runs, within 50 frames
};

class JobTiming : public SchedulerTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(JobTiming, RunsInTheFramesItsTimesAreReached) {
    const JobCase& c = GetParam();
    Node* node = addNode();
    std::vector<int> ran;
    int frame = 0;
    // The callback reads the loop's own counter by reference, so each entry is the frame being
    // stepped at that moment.
    node->schedule([&](float) { ran.push_back(frame); }, c.interval, c.repeat, c.delay, "job");
    for (frame = 1; frame <= 50; ++frame) director->step(enginetest::kFrame);
    EXPECT_EQ(ran, c.frames);
    const bool forever = c.repeat == REPEAT_FOREVER;
    // A job with a finite repeat count must remove itself after its last run; only the endless one
    // is still scheduled.
    EXPECT_EQ(node->isScheduled("job"), forever);
}

// At 60 frames a second, 0.1 s is 6 frames. An interval of 1/24 s is 2.5 frames, due at 2.5, 5 and
// 7.5, so it runs in frames 3, 5 and 8: the overshoot is carried over, as restarting the interval
// at each run would give 3, 6, 9. The endless job, due every 30 frames, fits only once into 50.
INSTANTIATE_TEST_SUITE_P(
    Frames, JobTiming,
    ::testing::Values(JobCase{"EveryFrameTwice", 0.f, 1, 0.f, {1, 2}},
                      JobCase{"IntervalRepeatsNPlusOneTimes", 0.1f, 2, 0.f, {6, 12, 18}},
                      JobCase{"DelayFirstThenInterval", 0.25f, 1, 0.5f, {30, 45}},
                      JobCase{"OnceAfterDelay", 0.f, 0, 0.5f, {30}},
                      JobCase{"BetweenFrames", 1.f / 24, 2, 0.f, {3, 5, 8}},
                      JobCase{"Forever", 0.5f, REPEAT_FOREVER, 0.f, {30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, CallbackGetsTheTimeSinceItsPreviousRun) {
    Node* node = addNode();
    std::vector<float> dts;
    node->schedule([&](float dt) { dts.push_back(dt); }, 0.1f, "job");
    director->step(0.05f);
    director->step(0.05f);
    director->step(0.02f);
    director->step(0.1f);
    // The first run comes at 0.05 + 0.05 = 0.1 s. The next steps add 0.02 and 0.1, so the second
    // run gets 0.12, the time really passed, and not the nominal interval of 0.1.
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_NEAR(dts[0], 0.1f, 1e-6);
    EXPECT_NEAR(dts[1], 0.12f, 1e-6);
}

TEST_F(SchedulerTest, SchedulingAKeyAgainReplacesTheEarlierJob) {
    Node* node = addNode();
    std::vector<std::string> ran;
    node->schedule([&](float) { ran.push_back("first"); }, "WaitClearing");
    node->schedule([&](float) { ran.push_back("second"); }, "WaitClearing");
    director->step(enginetest::kFrame);
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(scheduler()->getJobCount(), 1u);
}

TEST_F(SchedulerTest, AJobMayReplaceOrCancelItselfFromItsCallback) {
    Node* node = addNode();
    std::vector<std::string> ran;
    std::string captured = "payload";  // kept alive by the old job's callback while it runs
    node->schedule(
        [&, captured](float) {
            // Replaces the job whose callback is running. The old callback must survive until it
            // returns, because the next line still reads its captured string.
            node->schedule([&](float) { ran.push_back("replacement"); }, "WaitElementsAction");
            ran.push_back(captured);
        },
        "WaitElementsAction");
    node->schedule([&](float) {
        ran.push_back("once");
        node->unschedule("self");
    }, "self");
    director->step(enginetest::kFrame);
    // The replacement is missing here: a job scheduled from within a job waits for the next frame,
    // even under the same key.
    EXPECT_EQ(ran, (std::vector<std::string>{"payload", "once"}));
    director->step(enginetest::kFrame);
    EXPECT_EQ(ran, (std::vector<std::string>{"payload", "once", "replacement"}));
    EXPECT_FALSE(node->isScheduled("self"));
}

TEST_F(SchedulerTest, AJobUnscheduledByAnEarlierOneDoesNotRunThatFrame) {
    Node* a = addNode();
    Node* b = addNode();
    int bRuns = 0;
    // Job "a" was scheduled first and so runs first, cancelling b's job when that one is already
    // due in this same frame.
    a->schedule([&](float) { b->unscheduleAllCallbacks(); }, "a");
    b->schedule([&](float) { ++bRuns; }, "b");
    director->step(enginetest::kFrame);
    EXPECT_EQ(bRuns, 0);
}

TEST_F(SchedulerTest, ANodeMayDestroyItselfFromItsOwnJob) {
    bool destroyed = false;
    auto* node = enginetest::TrackedNode::create(&destroyed);
    scene->addChild(node);
    director->step(enginetest::kFrame);  // the scene is now its only owner
    int laterRuns = 0;
    // Captures a plain pointer, since a counted reference held by the job would keep the node
    // alive. The removal destroys the node inside its own callback, and its second job, due in the
    // same frame, must be dropped with it.
    node->schedule([node](float) { node->removeFromParent(); }, "close");
    node->schedule([&](float) { ++laterRuns; }, "later");
    director->step(enginetest::kFrame);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(laterRuns, 0);
    EXPECT_EQ(scheduler()->getJobCount(), 0u);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenArrival) {
    std::vector<int> order;
    // The scheduler uses a target only as a key, so addresses of plain integers will do.
    int targets[4];
    scheduler()->scheduleUpdate(&targets[0], 5, false, [&](float) { order.push_back(0); });
    scheduler()->scheduleUpdate(&targets[1], -1, false, [&](float) { order.push_back(1); });
    scheduler()->scheduleUpdate(&targets[2], 5, false, [&](float) { order.push_back(2); });
    scheduler()->scheduleUpdate(&targets[3], 0, false, [&](float) {
        order.push_back(3);
        // Cancels target 2 before its turn. By priority the order is 1 at -1, 3 at 0, then 0 and 2
        // at 5, so the list ends after 0.
        scheduler()->unscheduleUpdate(&targets[2]);
    });
    director->step(enginetest::kFrame);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0}));
    // These targets are not nodes, so nothing unschedules them on destruction. Their entries would
    // outlive the local array and the list they write to.
    scheduler()->unscheduleAllForTarget(&targets[0]);
    scheduler()->unscheduleAllForTarget(&targets[1]);
    scheduler()->unscheduleAllForTarget(&targets[3]);
}

class CountingNode : public Node {
public:
    static CountingNode* create() { return createWithInit<CountingNode>(); }
    // Sums the time instead of counting calls, so a resumed node that was handed the paused time
    // in one lump would be noticed.
    void update(float dt) override { total += dt; }
    float total = 0.f;
};

TEST_F(SchedulerTest, PausedNodesKeepTheirJobsButTheirClocksStandStill) {
    auto* node = CountingNode::create();
    scene->addChild(node);
    node->scheduleUpdate();
    int runs = 0;
    node->schedule([&](float) { ++runs; }, 0.1f, "job");
    frames(3);
    node->pause();
    frames(30);
    node->resume();
    frames(3);
    // Only 3 + 3 frames count, which is 0.1 s and just enough for one run. Had the clock gone on
    // during the 30 paused frames, there would be more.
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(node->total, 6 * enginetest::kFrame, 1e-6);
    EXPECT_TRUE(node->isScheduled("job"));
}

TEST_F(SchedulerTest, WorkPostedFromAnotherThreadRunsNextFrameOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<bool> onMain;
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        // The functions only run inside a later step on the main thread, so the vectors they fill
        // need no lock. The index is copied because the loop has moved on by then.
        for (int i = 0; i < 3; ++i)
            scheduler()->performFunctionInMainThread([&, i] {
                order.push_back(i);
                onMain.push_back(std::this_thread::get_id() == mainThread);
                if (i == 0)  // posted while draining: waits for the frame after
                    scheduler()->performFunctionInMainThread([&] { order.push_back(99); });
            });
        posted = true;
    });
    // Joining first makes sure all three functions are queued before the step, and that the empty
    // list checked below is final.
    worker.join();
    ASSERT_TRUE(posted);
    EXPECT_TRUE(order.empty());
    director->step(enginetest::kFrame);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    director->step(enginetest::kFrame);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 99}));
}

TEST_F(SchedulerTest, AFrameRunsActionsThenUpdatesThenJobsThenPostedWorkThenTheSceneChangeThenDrawing) {
    auto* node = CountingNode::create();
    scene->addChild(node);
    std::vector<std::string> order;
    node->runAction(CallFunc::create([&] { order.push_back("action"); }));
    node->schedule([&](float) { order.push_back("job"); }, "job");
    // Registered after the job but expected ahead of it: the phase of the frame decides the order,
    // not the order of the calls.
    scheduler()->scheduleUpdate(node, 0, false, [&](float) { order.push_back("update"); });
    scheduler()->performFunctionInMainThread([&] {
        order.push_back("posted");
        // The change is requested in the posted phase and takes effect before drawing, so the
        // drawer already sees the new scene.
        director->replaceScene(Scene::create());
    });
    director->setFrameDrawer([&] {
        order.push_back(director->getRunningScene() == scene ? "draw old scene" : "draw new scene");
    });
    director->step(enginetest::kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"action", "update", "job", "posted", "draw new scene"}));
}

TEST_F(SchedulerTest, AJobWaitingOnAnActionSeesItsFinalCallbackInTheSameFrame) {
    Node* node = addNode();
    int frame = 0, calledAt = 0, seenAt = 0;
    bool done = false;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                         done = true;
                                         calledAt = frame;
                                     })));
    node->schedule(
        [&](float) {
            // The zero check keeps the first frame in which both conditions hold. For that to be
            // frame 6, the finished sequence must be taken off the node before the jobs of that
            // frame run.
            if (done && node->getNumberOfRunningActions() == 0 && seenAt == 0) seenAt = frame;
        },
        "WaitClearing");
    for (frame = 1; frame <= 10; ++frame) director->step(enginetest::kFrame);
    EXPECT_EQ(calledAt, 6);
    EXPECT_EQ(seenAt, 6);
}

TEST_F(SchedulerTest, WorkQueuedDuringAFrameWaitsForALaterOne) {
    Node* node = addNode();
    int frame = 0;
    std::vector<std::string> log;
    auto note = [&](const std::string& what) { log.push_back(what + "@" + std::to_string(frame)); };
    // A job scheduled by an action, by an update and by a job first runs in the next frame.
    node->runAction(CallFunc::create([&] { node->scheduleOnce([&](float) { note("from action"); }, 0.f, "a"); }));
    scheduler()->scheduleUpdate(node, 0, false, [&](float) {
        // The update runs in each frame, so without this check it would schedule its job again in
        // frames 2 and 3.
        if (frame == 1) node->scheduleOnce([&](float) { note("from update"); }, 0.f, "u");
    });
    node->scheduleOnce([&](float) {
        note("job");
        node->scheduleOnce([&](float) { note("from job"); }, 0.f, "j");
        // Posted from a job: this frame; posted from a posted function: the next one.
        scheduler()->performFunctionInMainThread([&] {
            note("posted");
            scheduler()->performFunctionInMainThread([&] { note("posted from posted"); });
        });
    }, 0.f, "first");
    for (frame = 1; frame <= 3; ++frame) director->step(enginetest::kFrame);
    // In frame 2 the three jobs run in the order in which frame 1 queued them, by action, update
    // and job, and the function posted from a posted one follows in the later phase.
    EXPECT_EQ(log, (std::vector<std::string>{"job@1", "posted@1", "from action@2", "from update@2", "from job@2",
                                             "posted from posted@2"}));
}

TEST_F(SchedulerTest, JobsScheduledOnANodeBeforeItEntersWaitForIt) {
    Node* node = Node::create();
    // The frames below drain the pool, which would destroy a node that has no parent yet. The
    // release at the end balances this.
    node->retain();
    int runs = 0;
    node->scheduleOnce([&](float) { ++runs; }, 0.f, "once");
    frames(5);
    EXPECT_EQ(runs, 0);
    scene->addChild(node);
    // Five frames, though one would do, show that the job runs once and not again.
    frames(5);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(node->isScheduled("once"));
    node->release();
}

}  // namespace
