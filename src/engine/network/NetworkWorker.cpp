#include "engine/network/NetworkWorker.h"

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

void run(CURLM* multi, std::mutex& mutex, std::vector<std::unique_ptr<Exchange>>& incomingList,
         const std::atomic<bool>& stopping);

}  // namespace

struct NetworkWorker::State {
    std::mutex mutex;
    std::vector<std::unique_ptr<Exchange>> incoming;  // started, not yet on the multi handle
    std::thread thread;
    CURLM* multi = nullptr;
};

NetworkWorker::NetworkWorker() : _state(std::make_unique<State>()) {}

NetworkWorker::~NetworkWorker() { stop(); }

void NetworkWorker::start(CurlTransferOptions options, Completion completion) {
    auto exchange = std::make_unique<Exchange>();
    exchange->options = std::move(options);
    exchange->offline = NetworkActivity::isOffline();
    exchange->completion = std::move(completion);
    State& state = *_state;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (_stopping) return;
    if (!state.thread.joinable()) {
        initCurlOnce();
        state.multi = curl_multi_init();
        if (state.multi == nullptr) return;
        state.thread = std::thread(run, state.multi, std::ref(state.mutex), std::ref(state.incoming),
                                   std::cref(_stopping));
    }
    state.incoming.push_back(std::move(exchange));
    curl_multi_wakeup(state.multi);
}

void NetworkWorker::stop() {
    State& state = *_state;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        _stopping = true;
        state.incoming.clear();
        thread = std::move(state.thread);
        if (state.multi != nullptr) curl_multi_wakeup(state.multi);
    }
    if (thread.joinable()) thread.join();
    if (state.multi != nullptr) curl_multi_cleanup(state.multi);
    state.multi = nullptr;
}

namespace {

// The worker's thread: takes the exchanges started since its last turn onto
// the multi handle, drives them and runs each completion as its exchange ends.
void run(CURLM* multi, std::mutex& mutex, std::vector<std::unique_ptr<Exchange>>& incomingList,
         const std::atomic<bool>& stopping) {
    std::map<CURL*, std::unique_ptr<Exchange>> running;
    std::vector<std::pair<std::unique_ptr<Exchange>, const char*>> failed;
    while (!stopping) {
        std::vector<std::unique_ptr<Exchange>> incoming;
        {
            std::lock_guard<std::mutex> lock(mutex);
            incoming.swap(incomingList);
        }
        for (std::unique_ptr<Exchange>& exchange : incoming) {
            if (exchange->offline) {
                failed.emplace_back(std::move(exchange), "no network");
                continue;
            }
            exchange->transfer = std::make_unique<CurlTransfer>(std::move(exchange->options));
            CURL* handle = exchange->transfer->handle();
            if (handle != nullptr && curl_multi_add_handle(multi, handle) == CURLM_OK)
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

        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = running.find(message->easy_handle);
            if (it == running.end()) continue;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, it->first);
            std::unique_ptr<Exchange> exchange = std::move(it->second);
            running.erase(it);
            const CurlTransferResult result = exchange->transfer->finish(code);
            if (stopping) break;
            exchange->completion(result);
        }
        if (stopping) break;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [handle, exchange] : running) curl_multi_remove_handle(multi, handle);
}

}  // namespace

}  // namespace engine
