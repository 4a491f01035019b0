// A background thread that runs HTTP exchanges concurrently, on one libcurl
// multi handle: a slow exchange holds up no other. The thread starts with the
// first exchange. Each exchange's completion runs on the worker's thread as
// soon as that exchange ends, so completions come in the order the exchanges
// end. While offline (NetworkActivity) an exchange fails at once. Stopping (or
// destroying the worker) abandons the running exchanges without their
// completions, after any completion that is running has returned.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/network/CurlTransfer.h"

typedef void CURLM;

namespace engine {

class NetworkWorker {
public:
    using Completion = std::function<void(const CurlTransferResult& result)>;

    NetworkWorker() = default;
    NetworkWorker(const NetworkWorker&) = delete;
    NetworkWorker& operator=(const NetworkWorker&) = delete;
    ~NetworkWorker();

    // Any thread; ignored once the worker is stopping.
    void start(CurlTransferOptions options, Completion completion);
    void stop();
    // Raised by stop().
    const std::atomic<bool>& abortFlag() const { return _stopping; }

private:
    struct Exchange {
        CurlTransferOptions options;
        bool offline = false;
        // Made on the worker's thread: its set-up reads the trusted certificates.
        std::unique_ptr<CurlTransfer> transfer;
        Completion completion;
    };
    void run();

    std::mutex _mutex;
    std::vector<std::unique_ptr<Exchange>> _incoming;  // started, not yet on the multi handle
    std::thread _thread;
    CURLM* _multi = nullptr;
    std::atomic<bool> _stopping{false};
};

}  // namespace engine
