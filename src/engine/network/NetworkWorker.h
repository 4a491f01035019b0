// A background thread that runs network jobs one at a time, in the order they
// were posted. The thread starts with the first job. Stopping (or destroying
// the worker) raises the abort flag, which running transfers poll, waits for
// the running job to return and drops the jobs not yet started.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class NetworkWorker {
public:
    NetworkWorker() = default;
    NetworkWorker(const NetworkWorker&) = delete;
    NetworkWorker& operator=(const NetworkWorker&) = delete;
    ~NetworkWorker();

    // Ignored once the worker is stopping.
    void post(std::function<void()> job);
    void stop();
    // Raised by stop(); jobs abort their transfers when they see it.
    const std::atomic<bool>& abortFlag() const { return _stopping; }

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
};

}  // namespace engine
