// The Director runs the frames: it owns the scheduler, the action manager and
// the event dispatcher, holds the running scene, and knows the screen geometry.
//
// One frame (step), in the usual order of 2D engines:
//   1. input: touches are delivered as they arrive between frames (the desktop
//      runner polls before each frame, tools and tests dispatch between steps),
//      so what arrived since the last frame comes first;
//   2. actions;
//   3. per-frame updates, then keyed scheduler jobs (one scheduled during the
//      frame first runs in a later frame);
//   4. functions posted with Scheduler::performFunctionInMainThread (one posted
//      while they run waits for the next frame);
//   5. a pending scene change (a replace or a transition start/finish);
//   6. drawing, through the frame drawer if one is set;
//   7. the autorelease pool is drained.
// So a job that waits on actions sees everything that the action step of its
// own frame did.
// The frame counter counts frames that ran. While the frame loop is stopped
// (stopAnimation) step does nothing. While paused (pause) a frame still runs the
// posted functions, the scene change, drawing and the pool, but no actions,
// updates or jobs.
//
// Scene changes. runWithScene and replaceScene take effect in the scene-change
// step of the frame (the running frame when called from inside it, else the next): the old scene gets onExitTransitionDidStart then onExit (and is
// cleaned up and released), then the new one onEnter then onEnterTransitionDidFinish.
// With a transition of duration d, at the start of the next frame the old scene
// gets onExitTransitionDidStart and the new one onEnter and becomes the running
// scene; both stay running while the transition lasts. The transition ends in
// the scene-change step of the frame in which the frames' dt, counting the frame it started
// in, reach d (frame 30 for 0.5 s at 1/60 s): the old scene gets onExit and is
// released, the new one gets onEnterTransitionDidFinish.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Types.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;

enum class ResolutionPolicy {
    // The whole design height is visible; the visible width follows the frame's aspect ratio.
    FIXED_HEIGHT,
    // The whole design width is visible; the visible height follows the frame's aspect ratio.
    FIXED_WIDTH,
    // The design size is stretched to the frame.
    EXACT_FIT,
};

class Director {
public:
    static Director* getInstance();

    // ---- scenes -----------------------------------------------------------
    // The scene being shown (during a transition: the incoming one), or null.
    Scene* getRunningScene() const { return _runningScene; }
    // The scene leaving during a transition, or null.
    Scene* getOutgoingScene() const { return _outgoingScene; }
    bool isInTransition() const { return _outgoingScene != nullptr; }
    // Fraction of the current transition that has passed, in [0, 1].
    float getTransitionProgress() const;
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void replaceScene(Scene* scene, float transitionDuration);

    // ---- view -------------------------------------------------------------
    // The surface the frames are shown on (the desktop runner's window takes
    // its title); none until the application installs one.
    bool hasView() const { return !_viewTitle.empty(); }
    const std::string& getViewTitle() const { return _viewTitle; }
    void setView(const std::string& title) { _viewTitle = title; }
    // A scene waits to take over at the start of the next frame.
    bool hasPendingScene() const { return _nextScene != nullptr; }

    // ---- geometry ---------------------------------------------------------
    // Size of the device screen in pixels.
    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design size after the policy (for FIXED_HEIGHT the width follows the frame).
    const Size& getWinSize() const { return _winSize; }
    const Size& getVisibleSize() const { return _visibleSize; }
    const Vec2& getVisibleOrigin() const { return _visibleOrigin; }
    // Frame pixels (origin top-left, y down) to world coordinates (origin bottom-left).
    Vec2 convertToGL(const Vec2& framePoint) const;
    // The other way round: a point of the design space to frame pixels (origin top-left).
    Vec2 convertToUI(const Vec2& designPoint) const;
    void setContentScaleFactor(float factor) { _contentScaleFactor = factor; }
    float getContentScaleFactor() const { return _contentScaleFactor; }

    // ---- frame loop -------------------------------------------------------
    void setAnimationInterval(float seconds) { _animationInterval = seconds; }
    float getAnimationInterval() const { return _animationInterval; }
    void pause() { _paused = true; }
    void resume() { _paused = false; }
    bool isPaused() const { return _paused; }
    void stopAnimation() { _animating = false; }
    void startAnimation() { _animating = true; }
    bool isAnimating() const { return _animating; }
    uint64_t getTotalFrames() const { return _totalFrames; }

    // Manual clock: runs exactly one frame of dt seconds (see the frame order above).
    void step(float dt);
    // Draws the running scene(s) in the drawing step of every frame; none by default
    // (headless).
    void setFrameDrawer(std::function<void()> drawer) { _frameDrawer = std::move(drawer); }
    // Runs n frames of the frame interval.
    void stepFrames(int n);
    // Real-time clock: runs one frame with the time since the previous call
    // (the frame interval on the first call; at most 0.25 s).
    void mainLoop();
    // Runs frames in real time at the frame interval until stopLoop() is called
    // or perFrame returns false. perFrame runs after every frame, also while the
    // frame loop is stopped (the desktop runner polls input and draws there).
    void runLoop(const std::function<bool()>& perFrame);
    // Thread safe.
    void stopLoop() { _loopStop = true; }

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Ends the scenes (exit hooks, cleanup, release), drops every job, action,
    // listener and posted function, drains the autorelease pool and restores the
    // default settings. Tests call it so that each starts clean.
    void reset();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

private:
    Director();
    ~Director();

    void switchScenes(float dt);
    void finishTransition();
    void endScene(Scene* scene);
    void updateGeometry();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    Scene* _runningScene = nullptr;   // retained
    Scene* _outgoingScene = nullptr;  // retained
    Scene* _nextScene = nullptr;      // retained, waits for the next frame
    float _nextTransition = 0.f;      // duration for _nextScene; 0 = plain switch
    float _transitionDuration = 0.f;
    double _transitionElapsed = 0.0;

    std::string _viewTitle;
    Size _frameSize{1080.f, 2338.f};
    Size _designSize{1080.f, 2338.f};
    ResolutionPolicy _policy = ResolutionPolicy::FIXED_HEIGHT;
    Size _winSize{1080.f, 2338.f};
    Size _visibleSize{1080.f, 2338.f};
    Vec2 _visibleOrigin;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    float _contentScaleFactor = 1.f;

    float _animationInterval = 1.f / 60.f;
    bool _paused = false;
    bool _animating = true;
    uint64_t _totalFrames = 0;
    std::atomic<bool> _loopStop{false};
    bool _hasLastTime = false;
    double _lastTime = 0.0;
    std::function<void()> _frameDrawer;
};

}  // namespace engine
