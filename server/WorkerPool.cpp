/*
 * Runs posted work on threads that share one queue, guarded by one mutex. Each thread loops in
 * run(): take() hands it the oldest item, spinning briefly or sleeping while there is none, and
 * its false, given once stop() has begun, ends the thread.
 */
#include "WorkerPool.h"

#include <chrono>

namespace gameserver {

WorkerPool::WorkerPool(size_t threads) {
    for (size_t i = 0; i < std::max<size_t>(1, threads); ++i) _threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) return;
    _queue.push_back(std::move(work));
    ++_queued;
    // A thread looking for work takes it; else one is woken.
    if (_sleeping > 0 && _spinning == 0) _wake.notify_one();
}

void WorkerPool::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stopping && _threads.empty()) return;
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
    _threads.clear();
    // Declared before the lock, so it is destroyed after the unlock: whatever the dropped work
    // captured is freed with the mutex free.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(_mutex);
    dropped.swap(_queue);
}

bool WorkerPool::take(std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        if (_stopping) return false;
        if (!_queue.empty()) {
            work = std::move(_queue.front());
            _queue.pop_front();
            --_queued;
            return true;
        }
        // A few threads look again for a moment before sleeping.
        if (_spinning < kSpinners) {
            ++_spinning;
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
            // Relaxed order is enough here: the count is only a hint, and the queue is checked
            // again under the lock.
            while (_queued.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until) {
                __builtin_ia32_pause();
            }
            lock.lock();
            --_spinning;
            if (_stopping || !_queue.empty()) continue;
        }
        ++_sleeping;
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        --_sleeping;
    }
}

void WorkerPool::run() {
    std::function<void()> work;
    while (take(work)) {
        work();
        // Frees what the work captured now, not when the next item arrives.
        work = nullptr;
    }
}

}  // namespace gameserver
