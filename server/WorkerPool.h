// A fixed number of threads for work that may wait (the database), taken in
// the order it came. Up to four threads that run out of work keep looking
// for 100 microseconds before they sleep, so under steady load work rarely
// waits for a thread to be woken (a wake-up that a busy machine delays).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gameserver {

class WorkerPool {
public:
    explicit WorkerPool(size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> work);
    // Lets the work being done finish, drops the rest and joins the threads.
    void stop();

private:
    void run();
    bool take(std::function<void()>& work);

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    std::atomic<size_t> _queued{0};
    size_t _sleeping = 0;
    size_t _spinning = 0;
    static constexpr size_t kSpinners = 4;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace gameserver
