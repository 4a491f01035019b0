#include "engine/network/NetworkWorker.h"

#include <curl/curl.h>

#include <map>
#include <utility>

#include "engine/network/NetworkActivity.h"

namespace engine {

NetworkWorker::~NetworkWorker() { stop(); }

void NetworkWorker::start(CurlTransferOptions options, Completion completion) {
    auto exchange = std::make_unique<Exchange>();
    exchange->options = std::move(options);
    exchange->offline = NetworkActivity::isOffline();
    exchange->completion = std::move(completion);
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) return;
    if (!_thread.joinable()) {
        initCurlOnce();
        _multi = curl_multi_init();
        if (_multi == nullptr) return;
        _thread = std::thread(&NetworkWorker::run, this);
    }
    _incoming.push_back(std::move(exchange));
    curl_multi_wakeup(_multi);
}

void NetworkWorker::stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _incoming.clear();
        thread = std::move(_thread);
        if (_multi != nullptr) curl_multi_wakeup(_multi);
    }
    if (thread.joinable()) thread.join();
    if (_multi != nullptr) curl_multi_cleanup(_multi);
    _multi = nullptr;
}

void NetworkWorker::run() {
    std::map<CURL*, std::unique_ptr<Exchange>> running;
    std::vector<std::pair<std::unique_ptr<Exchange>, const char*>> failed;
    while (!_stopping) {
        std::vector<std::unique_ptr<Exchange>> incoming;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            incoming.swap(_incoming);
        }
        for (std::unique_ptr<Exchange>& exchange : incoming) {
            if (exchange->offline) {
                failed.emplace_back(std::move(exchange), "no network");
                continue;
            }
            exchange->transfer = std::make_unique<CurlTransfer>(std::move(exchange->options));
            CURL* handle = exchange->transfer->handle();
            if (handle != nullptr && curl_multi_add_handle(_multi, handle) == CURLM_OK)
                running.emplace(handle, std::move(exchange));
            else
                failed.emplace_back(std::move(exchange), "cannot start a transfer");
        }
        for (auto& [exchange, error] : failed) {
            CurlTransferResult result;
            result.error = error;
            if (!_stopping) exchange->completion(result);
        }
        failed.clear();

        int active = 0;
        curl_multi_perform(_multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = running.find(message->easy_handle);
            if (it == running.end()) continue;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(_multi, it->first);
            std::unique_ptr<Exchange> exchange = std::move(it->second);
            running.erase(it);
            const CurlTransferResult result = exchange->transfer->finish(code);
            if (_stopping) break;
            exchange->completion(result);
        }
        if (_stopping) break;
        curl_multi_poll(_multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [handle, exchange] : running) curl_multi_remove_handle(_multi, handle);
}

}  // namespace engine
