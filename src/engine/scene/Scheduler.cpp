/*
 * Runs per-frame update callbacks, timed jobs and functions posted from other threads, in that
 * order, once per update call. Targets are plain addresses used as keys, so an owner must
 * unschedule itself before it dies. While callbacks run, removals are only flagged and new update
 * entries are queued, which keeps the lists stable; compact applies the changes afterwards. _jobs
 * owns the jobs, and _jobsByTarget indexes those not yet removed.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Tolerance for comparing accumulated frame times with intervals and delays.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// Jobs are allocated one by one, so pointers in the index and in runJobs stay valid when _jobs
// grows.
struct Scheduler::Job {
    SchedulerFunc callback;
    void* target = nullptr;
    std::string key;
    double interval = 0.0;
    double delay = 0.0;
    // Runs wanted after the first one; REPEAT_FOREVER means no end.
    unsigned repeat = 0;
    unsigned timesRun = 0;
    double elapsed = 0.0;
    // True until the first delayed run; from then on the interval applies.
    bool useDelay = false;
    // Already out of the index but possibly still in _jobs until compact.
    bool removed = false;
    bool fresh = false;  // scheduled during the current frame
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    if (!callback || !target) return;
    // The new job starts from zero: neither elapsed time nor run count carries over.
    if (Job* old = findJob(key, target)) removeJob(old);
    // Pausing applies to the whole target, so this also halts its other jobs. Passing false does
    // not lift an existing pause.
    if (paused) _pausedTargets.insert(target);

    auto job = std::make_unique<Job>();
    job->callback = callback;
    job->target = target;
    job->key = key;
    // Negative times count as 0, which for the interval means every pass.
    job->interval = std::max(0.f, interval);
    job->delay = std::max(0.f, delay);
    job->repeat = repeat;
    job->useDelay = delay > 0.f;
    job->fresh = _inFrame || _inUpdate;
    _jobsByTarget[target].push_back(job.get());
    _jobs.push_back(std::move(job));
}

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, REPEAT_FOREVER, 0.f, paused, key);
}

void Scheduler::scheduleOnce(const SchedulerFunc& callback, void* target, float delay, const std::string& key) {
    schedule(callback, target, 0.f, 0, delay, false, key);
}

Scheduler::Job* Scheduler::findJob(const std::string& key, void* target) const {
    auto it = _jobsByTarget.find(target);
    if (it == _jobsByTarget.end()) return nullptr;
    for (Job* job : it->second)
        if (job->key == key) return job;
    return nullptr;
}

// Takes the job out of the index at once, so findJob no longer sees it and its key is free for a
// replacement. Outside a pass the job is destroyed here, and the caller's pointer is then dead.
void Scheduler::removeJob(Job* job) {
    if (job->removed) return;
    job->removed = true;
    auto it = _jobsByTarget.find(job->target);
    if (it != _jobsByTarget.end()) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), job), list.end());
        // Empty lists are dropped so that the map does not fill up with targets that are gone.
        if (list.empty()) _jobsByTarget.erase(it);
    }
    if (_inUpdate) {
        // The job may be the one running right now; it goes after the pass.
        _needsCompact = true;
        return;
    }
    auto pos = std::find_if(_jobs.begin(), _jobs.end(), [job](const auto& p) { return p.get() == job; });
    if (pos != _jobs.end()) _jobs.erase(pos);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Job* job = findJob(key, target)) removeJob(job);
}

bool Scheduler::isScheduled(const std::string& key, void* target) const { return findJob(key, target) != nullptr; }

// Tells whether the target has a job with a finite repeat count; per-frame updates are not
// considered.
bool Scheduler::hasEndingJobs(void* target) const {
    auto it = _jobsByTarget.find(target);
    if (it == _jobsByTarget.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [](const Job* job) { return job->repeat != REPEAT_FOREVER; });
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, const SchedulerFunc& update) {
    if (!target || !update) return;
    // A target has one update entry, so scheduling again replaces the callback and priority and
    // moves it behind its equals.
    unscheduleUpdate(target);
    if (paused) _pausedTargets.insert(target);
    UpdateEntry entry{target, priority, ++_updateOrder, update, false};
    // Inserting now would shift the entries, including the one whose callback is running.
    if (_inUpdate) {
        _pendingUpdates.push_back(std::move(entry));
        _needsCompact = true;
        return;
    }
    // Lower priorities run first, equal ones in scheduling order. With priorities 0, 0, 5 in the
    // list, a new 0 goes just before the 5.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), entry, [](const UpdateEntry& a, const UpdateEntry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
    _updates.insert(pos, std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto* list : {&_updates, &_pendingUpdates}) {
        for (auto& entry : *list) {
            if (entry.target != target || entry.removed) continue;
            // The flag takes effect at once: runUpdates skips the entry even if it was still due
            // in this pass.
            entry.removed = true;
            _needsCompact = true;
        }
    }
    if (!_inUpdate) compact();
}

bool Scheduler::isUpdateScheduled(void* target) const {
    for (const auto* list : {&_updates, &_pendingUpdates})
        for (const auto& entry : *list)
            if (entry.target == target && !entry.removed) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    auto it = _jobsByTarget.find(target);
    if (it != _jobsByTarget.end()) {
        // removeJob erases from this list and may drop its map entry, so the loop needs its own
        // copy. The target's pause record is kept; resumeTarget clears it.
        std::vector<Job*> jobs = it->second;
        for (Job* job : jobs) removeJob(job);
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() {
    for (auto& job : _jobs) job->removed = true;
    _jobsByTarget.clear();
    for (auto* list : {&_updates, &_pendingUpdates})
        for (auto& entry : *list) entry.removed = true;
    _pausedTargets.clear();
    _needsCompact = true;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        // Drops functions still waiting. A batch that runPostedFunctions has already taken still
        // runs to its end.
        _posted.clear();
    }
    if (!_inUpdate) compact();
}

void Scheduler::pauseTarget(void* target) {
    // A set, not a counter: one resume undoes any number of pauses.
    if (target) _pausedTargets.insert(target);
}

void Scheduler::resumeTarget(void* target) { _pausedTargets.erase(target); }

bool Scheduler::isTargetPaused(void* target) const { return _pausedTargets.count(target) != 0; }

// The lock covers just _posted, so this is the way in for other threads; the job lists have no
// lock. Empty functions are refused because calling one would throw.
void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(_postedMutex);
    _posted.push_back(std::move(function));
}

bool Scheduler::hasPostedFunctions() const {
    std::lock_guard<std::mutex> lock(_postedMutex);
    return !_posted.empty();
}

std::size_t Scheduler::getJobCount() const {
    std::size_t count = 0;
    // Counts through the index, since _jobs can still hold removed jobs during a pass.
    for (const auto& entry : _jobsByTarget) count += entry.second.size();
    return count;
}

void Scheduler::beginFrame() { _inFrame = true; }

// Jobs scheduled between beginFrame and this call become eligible for the next pass.
void Scheduler::endFrame() {
    _inFrame = false;
    for (auto& job : _jobs) job->fresh = false;
}

void Scheduler::update(float dt) {
    // Opens a frame of its own only if the caller has not, so an outer frame stays open until its
    // owner ends it.
    const bool bracket = !_inFrame;
    if (bracket) beginFrame();
    _inUpdate = true;
    runUpdates(dt);
    runJobs(dt);
    // Must be cleared before compact and the posted functions: from here on changes apply
    // directly, with no later pass to clean up after them.
    _inUpdate = false;
    compact();
    runPostedFunctions();
    if (bracket) endFrame();
}

void Scheduler::runPostedFunctions() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        if (_posted.empty()) return;
        // The batch is taken under the lock and run without it, so a function may post another
        // without deadlock; that one waits for the next update.
        batch.swap(_posted);
    }
    for (auto& function : batch) function();
}

void Scheduler::runJobs(float dt) {
    // Jobs scheduled during this frame are appended (or flagged) and wait.
    const std::size_t count = _jobs.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The index is used once per turn and the Job pointer kept, because a callback may make
        // _jobs reallocate. Removed jobs stay in place during the pass, so indices do not shift.
        Job* job = _jobs[i].get();
        // Skipped before time is added, so a paused job resumes with the time it had.
        if (job->removed || job->fresh || isPaused(job->target)) continue;
        job->elapsed += dt;

        bool fire = false;
        double ran = 0.0;
        if (job->useDelay) {
            if (job->elapsed + kTimeEpsilon >= job->delay) {
                fire = true;
                ran = job->elapsed;
                job->useDelay = false;
                // Time past the delay counts toward the first interval. With delay 1.0, interval
                // 0.5 and frames of 0.4, the job first runs at 1.2 and keeps 0.2; the next frame
                // makes 0.6, so it runs again and keeps 0.1.
                job->elapsed = std::max(0.0, job->elapsed - job->delay);
            }
        } else if (job->interval <= 0.0 || job->elapsed + kTimeEpsilon >= job->interval) {
            fire = true;
            ran = job->elapsed;
            job->elapsed = job->interval > 0.0 ? std::max(0.0, job->elapsed - job->interval) : 0.0;
        }
        // A job runs at most once per pass. With interval 0.1 and a frame of 0.35, 0.25 is left
        // over; as that is a full period or more, it is reset to 0 instead of being caught up.
        if (!fire) continue;
        // A long frame carries over at most one period.
        if (job->interval > 0.0 && job->elapsed + kTimeEpsilon >= job->interval) job->elapsed = 0.0;
        else if (job->interval <= 0.0) job->elapsed = 0.0;

        // Counted before the end check below: with repeat 2, the third run makes 3 > 2 and the job
        // is removed.
        ++job->timesRun;
        job->callback(static_cast<float>(ran));
        // The callback may have unscheduled or replaced this job.
        if (!job->removed && job->repeat != REPEAT_FOREVER && job->timesRun > job->repeat) removeJob(job);
    }
}

void Scheduler::runUpdates(float dt) {
    // Entries added during the pass go to _pendingUpdates, so _updates keeps its shape.
    for (std::size_t i = 0; i < _updates.size(); ++i) {
        UpdateEntry& entry = _updates[i];
        if (entry.removed || isPaused(entry.target)) continue;
        entry.callback(dt);
    }
}

// Must not run during a pass, as it destroys jobs and moves update entries. Removed entries go
// first, then the queued ones are merged by the same ordering as in scheduleUpdate.
void Scheduler::compact() {
    if (!_needsCompact) return;
    _needsCompact = false;
    _jobs.erase(std::remove_if(_jobs.begin(), _jobs.end(), [](const auto& job) { return job->removed; }), _jobs.end());
    auto removed = [](const UpdateEntry& e) { return e.removed; };
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), removed), _updates.end());
    std::vector<UpdateEntry> pending;
    pending.swap(_pendingUpdates);
    for (auto& entry : pending) {
        // An entry queued and unscheduled within the same pass never reaches the list.
        if (entry.removed) continue;
        auto pos = std::upper_bound(_updates.begin(), _updates.end(), entry,
                                    [](const UpdateEntry& a, const UpdateEntry& b) {
                                        return a.priority != b.priority ? a.priority < b.priority
                                                                        : a.order < b.order;
                                    });
        _updates.insert(pos, std::move(entry));
    }
}

}  // namespace engine
