// A background thread that runs HTTP exchanges concurrently, on one libcurl
// multi handle: a slow exchange holds up no other. The thread starts with the
// first exchange; libcurl is loaded (CurlLibrary.h) when the first exchange
// goes to the network, and when it cannot be, every exchange fails with
// "network unavailable". Each exchange's completion runs on the worker's
// thread as soon as that exchange ends, so completions come in the order the
// exchanges end. While offline (NetworkActivity) an exchange fails at once.
// Stopping (or destroying the worker, or the process exiting) abandons the
// running exchanges without their completions, after any completion that is
// running has returned.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "engine/network/CurlTransfer.h"

namespace engine {

class NetworkWorker {
public:
    using Completion = std::function<void(const CurlTransferResult& result)>;

    NetworkWorker();
    NetworkWorker(const NetworkWorker&) = delete;
    NetworkWorker& operator=(const NetworkWorker&) = delete;
    ~NetworkWorker();

    // Any thread; ignored once the worker is stopping.
    void start(CurlTransferOptions options, Completion completion);
    void stop();
    // Raised by stop().
    const std::atomic<bool>& abortFlag() const { return _stopping; }

private:
    // What the platform's side keeps: libcurl's multi handle and the thread
    // that drives it (NetworkWorker.cpp), or the browser's fetches.
    struct State;
    std::unique_ptr<State> _state;
    std::atomic<bool> _stopping{false};
};

}  // namespace engine
