#include "engine/network/NetworkWorker.h"

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "engine/network/CurlLibrary.h"
#include "engine/network/NetworkActivity.h"

namespace engine {

namespace {

struct Exchange {
    CurlTransferOptions options;
    bool offline = false;
    // Made on the worker's thread: its set-up reads the trusted certificates.
    std::unique_ptr<CurlTransfer> transfer;
    NetworkWorker::Completion completion;
};

// Every worker, so that the process's exit can stop them before the TLS
// library cleans up: libcurl is loaded after the workers' owners are made, so
// its clean-up at exit would otherwise come before theirs. Never destroyed.
struct LiveWorkers {
    std::mutex mutex;
    std::set<NetworkWorker*> workers;
};

LiveWorkers& liveWorkers() {
    static auto* live = new LiveWorkers;
    return *live;
}

void stopEveryWorker() {
    LiveWorkers& live = liveWorkers();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (NetworkWorker* worker : live.workers) worker->stop();
}

// libcurl and its multi handle are had on the worker's thread when the first
// exchange that goes to the network arrives. Null when the library cannot be
// loaded (`error` says why).
const CurlLibrary* loadForExchanges(std::string& error) {
    const CurlLibrary* curl = curlLibrary(&error);
    if (curl != nullptr) {
        // Registered after the TLS library's own clean-up, so it runs before it.
        static std::once_flag once;
        std::call_once(once, [] { std::atexit(stopEveryWorker); });
    }
    return curl;
}

}  // namespace

struct NetworkWorker::State {
    std::mutex mutex;
    std::condition_variable wake;  // while there is no multi handle
    std::vector<std::unique_ptr<Exchange>> incoming;  // started, not yet taken by the thread
    std::thread thread;
    const CurlLibrary* curl = nullptr;
    CURLM* multi = nullptr;  // made by the thread, with the mutex held

    void run(const std::atomic<bool>& stopping);
    void wakeUp() {
        if (multi != nullptr)
            curl->multi_wakeup(multi);
        else
            wake.notify_one();
    }
};

NetworkWorker::NetworkWorker() : _state(std::make_unique<State>()) {
    LiveWorkers& live = liveWorkers();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.workers.insert(this);
}

NetworkWorker::~NetworkWorker() {
    {
        LiveWorkers& live = liveWorkers();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.workers.erase(this);
    }
    stop();
}

void NetworkWorker::start(CurlTransferOptions options, Completion completion) {
    auto exchange = std::make_unique<Exchange>();
    exchange->options = std::move(options);
    exchange->offline = NetworkActivity::isOffline();
    exchange->completion = std::move(completion);
    State& state = *_state;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (_stopping) return;
    if (!state.thread.joinable()) state.thread = std::thread([&state, this] { state.run(_stopping); });
    state.incoming.push_back(std::move(exchange));
    state.wakeUp();
}

void NetworkWorker::stop() {
    State& state = *_state;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        _stopping = true;
        state.incoming.clear();
        thread = std::move(state.thread);
        state.wakeUp();
    }
    if (thread.joinable()) thread.join();
    if (state.multi != nullptr) state.curl->multi_cleanup(state.multi);
    state.multi = nullptr;
}

// The worker's thread: takes the exchanges started since its last turn onto
// the multi handle, drives them and runs each completion as its exchange ends.
// Until an exchange goes to the network it waits without libcurl.
void NetworkWorker::State::run(const std::atomic<bool>& stopping) {
    std::map<CURL*, std::unique_ptr<Exchange>> running;
    std::vector<std::pair<std::unique_ptr<Exchange>, std::string>> failed;
    std::string unavailable;
    while (!stopping) {
        std::vector<std::unique_ptr<Exchange>> taken;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (multi == nullptr)
                wake.wait(lock, [&] { return stopping || !incoming.empty(); });
            taken.swap(incoming);
        }
        for (std::unique_ptr<Exchange>& exchange : taken) {
            if (exchange->offline) {
                failed.emplace_back(std::move(exchange), "no network");
                continue;
            }
            if (multi == nullptr && unavailable.empty()) {
                const CurlLibrary* loaded = loadForExchanges(unavailable);
                CURLM* made = loaded != nullptr ? loaded->multi_init() : nullptr;
                if (loaded != nullptr && made == nullptr) unavailable = "cannot start a transfer";
                std::lock_guard<std::mutex> lock(mutex);
                curl = loaded;
                multi = made;
            }
            if (multi == nullptr) {
                failed.emplace_back(std::move(exchange), unavailable);
                continue;
            }
            exchange->transfer = std::make_unique<CurlTransfer>(*curl, std::move(exchange->options));
            CURL* handle = exchange->transfer->handle();
            if (handle != nullptr && curl->multi_add_handle(multi, handle) == CURLM_OK)
                running.emplace(handle, std::move(exchange));
            else
                failed.emplace_back(std::move(exchange), "cannot start a transfer");
        }
        for (auto& [exchange, error] : failed) {
            CurlTransferResult result;
            result.error = error;
            if (!stopping) exchange->completion(result);
        }
        failed.clear();
        if (multi == nullptr) continue;

        int active = 0;
        curl->multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl->multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = running.find(message->easy_handle);
            if (it == running.end()) continue;
            const CURLcode code = message->data.result;
            curl->multi_remove_handle(multi, it->first);
            std::unique_ptr<Exchange> exchange = std::move(it->second);
            running.erase(it);
            const CurlTransferResult result = exchange->transfer->finish(code);
            if (stopping) break;
            exchange->completion(result);
        }
        if (stopping) break;
        curl->multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [handle, exchange] : running) curl->multi_remove_handle(multi, handle);
}

}  // namespace engine
