// Scene changes, screen geometry and the frame loop switches.
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/actions/ActionInterval.h"

using namespace engine;

namespace {

// Scenes write their life cycle calls to a shared log, and the tests read from it in which step
// and in what order the director enters and leaves them. A scene passed to runWithScene or
// replaceScene takes over in the next step, so the log is checked both before and after stepping.
// The fixture resets the one Director around each test and starts without a scene, so each test
// that needs one brings its own. The other tests convert points between frame and design space, or
// switch pausing, animation and the real time loop.
class HookScene : public Scene {
public:
    static HookScene* create(const std::string& name, std::vector<std::string>* log) {
        auto* scene = createWithInit<HookScene>();
        // Label and log are set only after init, and the hooks use the log without a null check,
        // so both must be in place before the scene is entered.
        scene->_label = name;
        scene->_log = log;
        return scene;
    }
    // Each hook logs before it passes the call on, so a scene's entry stands ahead of whatever the
    // base class sets off.
    void onEnter() override {
        _log->push_back(_label + ":enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back(_label + ":entered");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        _log->push_back(_label + ":exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back(_label + ":exit");
        Scene::onExit();
    }

private:
    std::string _label;
    // The scene does not own the log; it must outlive the scene.
    std::vector<std::string>* _log = nullptr;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        director->reset();
    }
    // The reset makes a running scene log its exit, so it has to happen here, while the log member
    // still exists.
    void TearDown() override { director->reset(); }
    Director* director = nullptr;
    std::vector<std::string> log;
};

TEST_F(DirectorTest, PlainReplaceSwitchesAtTheStartOfTheNextFrame) {
    auto* a = HookScene::create("A", &log);
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    director->step(enginetest::kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "A:entered"}));

    bool aGone = false;
    auto* tracked = enginetest::TrackedNode::create(&aGone);
    a->addChild(tracked);
    // A running action holds its target, so the old scene can only be released if the change also
    // stops this long delay.
    a->runAction(DelayTime::create(10.f));
    log.clear();
    director->replaceScene(HookScene::create("B", &log));
    EXPECT_TRUE(log.empty());
    director->step(enginetest::kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"A:exitStart", "A:exit", "B:enter", "B:entered"}));
    EXPECT_TRUE(aGone);  // the old scene is cleaned up and released with its tree
}

TEST_F(DirectorTest, TransitionKeepsBothScenesUntilItsTimeHasPassed) {
    director->runWithScene(HookScene::create("A", &log));
    director->step(enginetest::kFrame);
    log.clear();
    auto* b = HookScene::create("B", &log);
    // Half a second is 30 frames, and the step that makes the switch counts as the first. After
    // frame 29 the progress is 29/30, and frame 30 completes the change.
    director->replaceScene(b, 0.5f);
    director->step(enginetest::kFrame);
    // Only half of each scene's calls come at the start: the old one begins to leave and the new
    // one enters. Their second halves wait for the end of the transition.
    EXPECT_EQ(log, (std::vector<std::string>{"A:exitStart", "B:enter"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(director->isInTransition());
    EXPECT_TRUE(director->getOutgoingScene()->isRunning());
    for (int f = 2; f <= 29; ++f) director->step(enginetest::kFrame);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_NEAR(director->getTransitionProgress(), 29.f / 30.f, 1e-4);
    director->step(enginetest::kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"A:exitStart", "B:enter", "A:exit", "B:entered"}));
    EXPECT_FALSE(director->isInTransition());
}

TEST_F(DirectorTest, ReplaceDuringATransitionFinishesItFirst) {
    director->runWithScene(HookScene::create("A", &log));
    director->step(enginetest::kFrame);
    director->replaceScene(HookScene::create("B", &log), 1.f);
    director->step(enginetest::kFrame);
    log.clear();
    director->replaceScene(HookScene::create("C", &log));
    director->step(enginetest::kFrame);
    // The log was cleared after the transition began, so its first two entries are the rest of the
    // change from A to B. Only then does B leave for C, all within one step.
    EXPECT_EQ(log, (std::vector<std::string>{"A:exit", "B:entered", "B:exitStart", "B:exit", "C:enter", "C:entered"}));
}

struct GeometryCase {
    float frameWidth, frameHeight;
    // The expected width is the frame width times 2338 over the frame height: 1080 * 2338 / 1920 =
    // 1315.125.
    float visibleWidth;
};

class FixedHeight : public DirectorTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(FixedHeight, VisibleHeightIsTheDesignHeightAndWidthFollowsTheFrame) {
    const GeometryCase& c = GetParam();
    director->setFrameSize(c.frameWidth, c.frameHeight);
    director->setDesignResolutionSize(1080, 2338, ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_FLOAT_EQ(director->getVisibleSize().height, 2338.f);
    EXPECT_NEAR(director->getVisibleSize().width, c.visibleWidth, 1e-2);
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
    EXPECT_EQ(director->getWinSize(), director->getVisibleSize());
    // The top-left pixel of the frame is the top-left corner of the visible area.
    EXPECT_TRUE(director->convertToGL(Vec2(0, 0)).equals(Vec2(0, 2338), 1e-2f));
    // Frame y grows downwards and design y upwards, so the bottom right pixel lands at height 0.
    EXPECT_TRUE(director->convertToGL(Vec2(c.frameWidth, c.frameHeight)).equals(Vec2(c.visibleWidth, 0), 1e-2f));
    // And back from the design space to frame pixels.
    const Vec2 pixel(c.frameWidth * 0.25f, c.frameHeight * 0.75f);
    // A point off the corners and off the centre would expose swapped axes or a missing flip. In
    // the first case (270, 1753.5) goes to (270, 584.5) and back.
    EXPECT_TRUE(director->convertToUI(director->convertToGL(pixel)).equals(pixel, 1e-2f));
    EXPECT_TRUE(director->convertToUI(Vec2(0, 2338)).equals(Vec2(0, 0), 1e-2f));
    // A new scene takes its size from the director, so the resolution has to be set before the
    // scene is created.
    EXPECT_EQ(Scene::create()->getContentSize(), director->getVisibleSize());
}

INSTANTIATE_TEST_SUITE_P(Frames, FixedHeight,
                         ::testing::Values(GeometryCase{1080, 2338, 1080}, GeometryCase{1080, 1920, 1315.125f},
                                           GeometryCase{720, 1600, 1052.1f}, GeometryCase{1440, 3200, 1052.1f}));

TEST_F(DirectorTest, PausedFramesRunOnlyPostedWorkAndStoppedLoopsRunNothing) {
    auto* scene = Scene::create();
    director->runWithScene(scene);
    director->step(enginetest::kFrame);
    Node* node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    int jobRuns = 0;
    int posted = 0;
    node->schedule([&](float) { ++jobRuns; }, "job");

    director->pause();
    director->getScheduler()->performFunctionInMainThread([&] { ++posted; });
    director->step(enginetest::kFrame);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(jobRuns, 0);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    director->resume();

    director->stopAnimation();
    const auto framesBefore = director->getTotalFrames();
    // Work posted while the animation is stopped stays queued, and runs in the first step after
    // the restart.
    director->getScheduler()->performFunctionInMainThread([&] { ++posted; });
    director->step(enginetest::kFrame);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(director->getTotalFrames(), framesBefore);
    director->startAnimation();
    director->step(enginetest::kFrame);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(jobRuns, 1);
    // Just one step let time pass for the node, so it has gone a sixth of its 60 units. Time from
    // the paused and stopped steps must not be made up.
    EXPECT_TRUE(node->getPosition().equals(Vec2(10, 0)));
}

TEST_F(DirectorTest, RunLoopRunsRealTimeFramesUntilStopped) {
    director->setAnimationInterval(1.f / 240.f);
    int frames = 0;
    director->runLoop([&] {
        // The stop comes from inside the fifth frame, which still counts, and no sixth may follow.
        if (++frames == 5) director->stopLoop();
        return true;
    });
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(director->getTotalFrames(), 5u);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.f / 240.f);
}

TEST_F(DirectorTest, ResetEndsTheSceneAndDropsEverything) {
    bool gone = false;
    auto* scene = HookScene::create("A", &log);
    director->runWithScene(scene);
    director->step(enginetest::kFrame);
    auto* node = enginetest::TrackedNode::create(&gone);
    scene->addChild(node);
    node->runAction(DelayTime::create(5.f));
    node->schedule([](float) {}, "job");
    director->getEventDispatcher()->addCustomEventListener("x", [](EventCustom*) {});
    // This differs from the default so that the last check can tell whether the reset restored it.
    director->setAnimationInterval(0.5f);
    log.clear();
    // The scene must leave by its normal exit calls, with no further step. The tracked node goes
    // too, although its own delay was holding it.
    director->reset();
    EXPECT_EQ(log, (std::vector<std::string>{"A:exitStart", "A:exit"}));
    EXPECT_TRUE(gone);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(director->getScheduler()->getJobCount(), 0u);
    EXPECT_EQ(director->getEventDispatcher()->getListenerCount(), 0u);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.f / 60.f);
}

}  // namespace
