/*
 * Drives the frame loop and the change of scenes, and keeps the mapping between frame pixels and
 * design units. replaceScene only records the wanted scene; step makes the change through
 * switchScenes, after actions and updates and before drawing. One reference travels with a scene
 * from _nextScene to _runningScene and, in a timed transition, to _outgoingScene, until endScene
 * gives it up. runLoop paces mainLoop, which measures the time and calls step, while stepFrames
 * calls step with the fixed interval.
 */
#include "engine/scene/Director.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// A steady clock does not jump when the system time is set; only differences between two readings
// mean anything.
double nowSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

constexpr double kMaxRealFrame = 0.25;
// Summed frame times can end a hair below the duration; without this slack the transition would
// then last one frame longer.
constexpr double kTransitionEpsilon = 1e-5;

}  // namespace

Director* Director::getInstance() {
    // Lives until the process ends, so nodes destroyed during static teardown
    // still find their managers.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : _scheduler(new Scheduler()), _actionManager(new ActionManager()), _eventDispatcher(new EventDispatcher()) {
    updateGeometry();
}

Director::~Director() {
    // Ending the scenes and clearing the managers needs all three managers alive, so this comes
    // before the deletes.
    reset();
    delete _eventDispatcher;
    delete _actionManager;
    delete _scheduler;
}

// ---- scenes -------------------------------------------------------------------

float Director::getTransitionProgress() const {
    // With no transition under way the progress is 1, which also keeps a zero duration out of the
    // division.
    if (!_outgoingScene || _transitionDuration <= 0.f) return 1.f;
    return static_cast<float>(std::min(1.0, _transitionElapsed / _transitionDuration));
}

void Director::runWithScene(Scene* scene) { replaceScene(scene); }

void Director::replaceScene(Scene* scene) { replaceScene(scene, 0.f); }

void Director::replaceScene(Scene* scene, float transitionDuration) {
    if (!scene) return;
    // Retained before the waiting scene is released, so queueing the same scene twice cannot
    // destroy it. The last call before the switch wins; the scene it displaces was never entered
    // here and is only released.
    scene->retain();
    if (_nextScene) _nextScene->release();
    _nextScene = scene;
    _nextTransition = std::max(0.f, transitionDuration);
}

void Director::endScene(Scene* scene) {
    if (scene->isRunning()) scene->onExit();
    scene->cleanup();
    // Last, because the release may destroy the scene.
    scene->release();
}

void Director::finishTransition() {
    Scene* outgoing = _outgoingScene;
    // The transition's state is cleared before any scene callback runs, so a callback sees it as
    // finished.
    _outgoingScene = nullptr;
    _transitionDuration = 0.f;
    _transitionElapsed = 0.0;
    if (outgoing) endScene(outgoing);
    if (_runningScene) _runningScene->onEnterTransitionDidFinish();
}

void Director::switchScenes(float dt) {
    if (_nextScene) {
        // A new scene waiting ends the current transition at once.
        if (_outgoingScene) finishTransition();
        // Read after finishTransition, whose callbacks may have queued a newer scene. The fields
        // are emptied before onEnter, so a scene queued from there waits for the next frame.
        Scene* incoming = _nextScene;
        const float duration = _nextTransition;
        _nextScene = nullptr;
        _nextTransition = 0.f;
        Scene* old = _runningScene;

        // Without a running scene there is nothing to leave, so the first scene enters at once
        // whatever its duration.
        if (duration > 0.f && old) {
            old->onExitTransitionDidStart();
            _outgoingScene = old;
            _runningScene = incoming;
            _transitionDuration = duration;
            _transitionElapsed = 0.0;
            incoming->onEnter();
        } else {
            if (old) {
                old->onExitTransitionDidStart();
                _runningScene = nullptr;
                endScene(old);
            }
            _runningScene = incoming;
            incoming->onEnter();
            incoming->onEnterTransitionDidFinish();
        }
    }
    if (_outgoingScene) {
        // The frame in which the transition starts counts towards its duration.
        _transitionElapsed += dt;
        // A duration of 0.05 with frames of 0.025 is drawn at progress 0.5 in its first frame and
        // ends in the second, before that frame is drawn.
        if (_transitionElapsed + kTransitionEpsilon >= _transitionDuration) finishTransition();
    }
}

// ---- geometry -----------------------------------------------------------------

void Director::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    updateGeometry();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    _designSize = Size(width, height);
    _policy = policy;
    updateGeometry();
}

void Director::updateGeometry() {
    // Until both sizes are positive the scale stays 1, so the conversions below never divide by
    // zero here.
    if (_frameSize.width <= 0.f || _frameSize.height <= 0.f || _designSize.width <= 0.f ||
        _designSize.height <= 0.f) {
        _winSize = _visibleSize = _designSize;
        _scaleX = _scaleY = 1.f;
        return;
    }
    // A design of 1000 x 2000 in a frame of 600 x 1000 under FIXED_HEIGHT gives scale 0.5 and a
    // window of 1200 x 2000; EXACT_FIT gives scales 0.6 and 0.5 and keeps the design size.
    switch (_policy) {
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY = _frameSize.height / _designSize.height;
            _winSize = Size(_frameSize.width / _scaleX, _designSize.height);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleX = _scaleY = _frameSize.width / _designSize.width;
            _winSize = Size(_designSize.width, _frameSize.height / _scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
            _scaleX = _frameSize.width / _designSize.width;
            _scaleY = _frameSize.height / _designSize.height;
            _winSize = _designSize;
            break;
    }
    _visibleSize = _winSize;
    _visibleOrigin = Vec2::ZERO;
}

Vec2 Director::convertToGL(const Vec2& framePoint) const {
    // Frame y runs down and design y runs up. With scale 0.5, visible height 2000 and origin zero,
    // frame point (100, 200) becomes (200, 1600); convertToUI turns it back.
    return {framePoint.x / _scaleX + _visibleOrigin.x, _visibleSize.height - framePoint.y / _scaleY + _visibleOrigin.y};
}

Vec2 Director::convertToUI(const Vec2& designPoint) const {
    return {(designPoint.x - _visibleOrigin.x) * _scaleX, (_visibleSize.height - designPoint.y + _visibleOrigin.y) * _scaleY};
}

// ---- frame loop ---------------------------------------------------------------

void Director::step(float dt) {
    if (!_animating) return;
    // Input was delivered before this call; then actions, updates and jobs,
    // posted functions, the scene change, drawing and the pool.
    _scheduler->beginFrame();
    // A pause holds actions and updates only: posted functions, scene changes, a running
    // transition and drawing go on.
    if (_paused) {
        _scheduler->runPostedFunctions();
    } else {
        _actionManager->update(dt);
        _scheduler->update(dt);
    }
    _scheduler->endFrame();
    switchScenes(dt);
    if (_frameDrawer) _frameDrawer();
    // Cleared after drawing, so autoreleased objects last through the frame that made them.
    AutoreleasePool::getInstance().clear();
    ++_totalFrames;
}

void Director::stepFrames(int n) {
    for (int i = 0; i < n; ++i) step(_animationInterval);
}

void Director::mainLoop() {
    const double now = nowSeconds();
    double dt = _animationInterval;
    // The first frame has no earlier time and takes the nominal interval. After a stall of 2
    // seconds, step gets 0.25.
    if (_hasLastTime) dt = std::clamp(now - _lastTime, 0.0, kMaxRealFrame);
    _lastTime = now;
    _hasLastTime = true;
    step(static_cast<float>(dt));
}

void Director::runLoop(const std::function<bool()>& perFrame) {
    _loopStop = false;
    _hasLastTime = false;
    double next = nowSeconds();
    while (!_loopStop) {
        if (_animating) mainLoop();
        else _hasLastTime = false;  // no catch-up after the loop restarts
        if (perFrame && !perFrame()) break;
        // Counting from the last due time keeps small oversleeps from adding up. A loop that has
        // fallen behind starts afresh from now, so missed frames are not run in a burst.
        next += _animationInterval;
        const double now = nowSeconds();
        if (next > now) std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
        else next = now;
    }
    _loopStop = false;
}

void Director::reset() {
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    if (_outgoingScene) {
        Scene* outgoing = _outgoingScene;
        _outgoingScene = nullptr;
        endScene(outgoing);
    }
    // The outgoing scene was told of its exit when the transition began; the running one has yet
    // to hear it.
    if (_runningScene) {
        Scene* running = _runningScene;
        _runningScene = nullptr;
        if (running->isRunning()) running->onExitTransitionDidStart();
        endScene(running);
    }
    // After the scenes, so whatever their exit callbacks still registered is removed too.
    _scheduler->unscheduleAll();
    _frameDrawer = nullptr;
    _actionManager->removeAllActions();
    _eventDispatcher->removeAllEventListeners();
    _eventDispatcher->setEnabled(true);
    AutoreleasePool::getInstance().clear();

    _transitionDuration = 0.f;
    _transitionElapsed = 0.0;
    _nextTransition = 0.f;
    _viewTitle.clear();
    _frameSize = Size(1080.f, 2338.f);
    _designSize = Size(1080.f, 2338.f);
    _policy = ResolutionPolicy::FIXED_HEIGHT;
    _contentScaleFactor = 1.f;
    _animationInterval = 1.f / 60.f;
    _paused = false;
    _animating = true;
    _totalFrames = 0;
    _hasLastTime = false;
    // Has to follow the sizes and policy set above, from which the scales and window size are
    // derived; equal sizes give scale 1.
    updateGeometry();
}

}  // namespace engine
