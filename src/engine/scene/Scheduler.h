// Per-frame jobs of the engine.
//
// Three kinds of work, all run on the main thread from Director::step:
//  * keyed jobs: a callback per (target, key), run every frame or at an interval,
//    a number of times or forever; scheduling a key again replaces the earlier job;
//  * per-frame updates: one callback per target, every frame, ordered by priority
//    (lower first) and, among equal priorities, by the order they were added;
//  * functions posted from any thread with performFunctionInMainThread.
//
// Timing of keyed jobs. A job scheduled while a frame runs (from an action, an
// update, another job or a posted function) takes no part in that frame's pass;
// its clock starts at the first pass of a later frame. One scheduled between
// frames (by input or by the caller of the frame loop) starts at the next pass.
// Each pass adds the frame's dt. With a delay, the first run
// happens in the frame in which the accumulated time reaches the delay; after
// that (or from the start, without delay) it runs in the frame in which the time
// since its previous run reaches the interval. An interval of 0 means every frame.
// A job runs at most once per frame; time beyond the interval carries over to the
// next period (but never more than one period). The callback receives the time
// since its previous run (since scheduling, for the first run). A job with repeat
// n runs n + 1 times; REPEAT_FOREVER runs until unscheduled.
//
// The scheduler does not own its targets: a target must unschedule its jobs before
// it goes away (Node does so in cleanup and in its destructor).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

using SchedulerFunc = std::function<void(float)>;

inline constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;

class Scheduler {
public:
    // Priority of engine-internal per-frame updates; they run before the others.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Keyed jobs. `paused` pauses the target (as pauseTarget); false leaves its
    // pause state as it is.
    void schedule(const SchedulerFunc& callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const SchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    // Runs once, in the frame in which `delay` has passed (delay 0: the next frame).
    void scheduleOnce(const SchedulerFunc& callback, void* target, float delay, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;
    // The target has a keyed job that ends by itself (not REPEAT_FOREVER).
    bool hasEndingJobs(void* target) const;

    // Per-frame update of a target (one per target; adding again replaces it).
    // One added during the update pass first runs in the next frame.
    void scheduleUpdate(void* target, int priority, bool paused, const SchedulerFunc& update);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleUpdate(static_cast<void*>(target), priority, paused, [target](float dt) { target->update(dt); });
    }
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    // Removes the target's keyed jobs and its per-frame update.
    void unscheduleAllForTarget(void* target);
    // Removes everything (jobs, updates, pause states and posted functions).
    void unscheduleAll();

    // A paused target's jobs and update do not run and their clocks stand still.
    // The pause state of a target is kept until the target is resumed, also
    // while it has no jobs.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Thread safe. The function runs on the main thread in the posted-functions
    // step of a frame (after the keyed jobs); functions run in the order they
    // were posted. A function posted while the queue is being run waits for the
    // next frame.
    void performFunctionInMainThread(std::function<void()> function);
    // Thread safe. Whether posted functions wait for their frame.
    bool hasPostedFunctions() const;

    // Marks the frames: jobs scheduled between beginFrame and endFrame wait for a
    // later frame. The Director calls these around each frame; update alone
    // brackets itself when called outside them.
    void beginFrame();
    void endFrame();
    // One scheduler pass: per-frame updates, then keyed jobs, then posted functions.
    void update(float dt);
    // Only the posted functions (a paused frame runs these and nothing else).
    void runPostedFunctions();

    std::size_t getJobCount() const;

private:
    struct Job;
    struct UpdateEntry {
        void* target;
        int priority;
        uint64_t order;
        SchedulerFunc callback;
        bool removed;
    };

    void runJobs(float dt);
    void runUpdates(float dt);
    void compact();
    bool isPaused(void* target) const { return !_pausedTargets.empty() && _pausedTargets.count(target) != 0; }
    Job* findJob(const std::string& key, void* target) const;
    void removeJob(Job* job);

    std::vector<std::unique_ptr<Job>> _jobs;  // in order of scheduling
    std::unordered_map<void*, std::vector<Job*>> _jobsByTarget;
    std::vector<UpdateEntry> _updates;        // sorted by (priority, order)
    std::vector<UpdateEntry> _pendingUpdates; // added during the update pass
    std::unordered_set<void*> _pausedTargets;
    uint64_t _updateOrder = 0;
    bool _inUpdate = false;
    bool _inFrame = false;
    bool _needsCompact = false;

    mutable std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
};

}  // namespace engine
