/*
 * Hands jobs from post() to one thread through a mutex-guarded queue; _stopping, set under the
 * same mutex, ends the loop and turns later posts away.
 */
#include "engine/network/NetworkWorker.h"

#include <utility>

namespace engine {

NetworkWorker::~NetworkWorker() { stop(); }

void NetworkWorker::post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) return;
    _jobs.push_back(std::move(job));
    if (!_thread.joinable()) _thread = std::thread(&NetworkWorker::run, this);
    _wake.notify_one();
}

void NetworkWorker::stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _jobs.clear();
        // Taken out under the lock but joined after it is released: run() needs the mutex to see
        // _stopping, so joining while holding it would deadlock.
        thread = std::move(_thread);
        _wake.notify_all();
    }
    if (thread.joinable()) thread.join();
}

void NetworkWorker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

}  // namespace engine
