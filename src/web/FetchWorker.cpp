// The network worker of the browser build: every exchange is one request of
// the browser's fetch machinery (Emscripten's fetch API), so exchanges run side
// by side and each completion runs as soon as its exchange ends. The browser
// itself checks TLS peers against its trust store and lets an https page
// follow redirects only to https; the limits of NetworkLimits.h are kept here:
// the body limit (checked as bytes arrive and against the announced length),
// the total deadline, and a connect timeout that fails an exchange whose reply
// has not begun by then. There is no separate read timeout in the browser; the
// deadline bounds a reply that drips.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/network/CurlTransfer.h"
#include "engine/network/NetworkActivity.h"
#include "engine/network/NetworkWorker.h"

namespace engine {

namespace {

struct FetchExchange {
    CurlTransferOptions options;
    NetworkWorker::Completion completion;
    std::vector<std::string> headerTexts;  // names and values, kept while the fetch runs
    std::vector<const char*> headerPointers;
    emscripten_fetch_t* fetch = nullptr;
    long connectTimer = 0;
    long deadlineTimer = 0;
    bool finished = false;
    bool replyBegun = false;
};

std::unordered_set<FetchExchange*>& running() {
    static std::unordered_set<FetchExchange*> exchanges;
    return exchanges;
}

// Ends the exchange once: the completion runs, the fetch is closed (aborting
// it if it still runs) and the exchange is freed.
void finish(FetchExchange* exchange, const CurlTransferResult& result) {
    if (exchange->finished) return;
    exchange->finished = true;
    running().erase(exchange);
    if (exchange->connectTimer) emscripten_clear_timeout(exchange->connectTimer);
    if (exchange->deadlineTimer) emscripten_clear_timeout(exchange->deadlineTimer);
    exchange->completion(result);
    emscripten_fetch_t* fetch = exchange->fetch;
    delete exchange;
    if (fetch) {
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
    }
}

CurlTransferResult failure(const std::string& error, long code = 0) {
    CurlTransferResult result;
    result.responseCode = code;
    result.error = error;
    return result;
}

FetchExchange* exchangeOf(emscripten_fetch_t* fetch) { return static_cast<FetchExchange*>(fetch->userData); }

void onDone(emscripten_fetch_t* fetch) {
    FetchExchange* exchange = exchangeOf(fetch);
    if (exchange == nullptr) return;  // closed by finish()
    const long status = fetch->status;
    // Status 0: the browser got no reply (no connection, refused certificate,
    // a blocked redirect); -1 (65535 as stored): aborted.
    if (status == 0 || status == 0xffff) {
        finish(exchange, failure("the exchange failed in the browser"));
        return;
    }
    const std::size_t size = std::size_t(fetch->numBytes);
    if (exchange->options.bodyLimit > 0 && size > exchange->options.bodyLimit) {
        CurlTransferResult result = failure("the reply body is larger than the limit", status);
        result.tooLarge = true;
        finish(exchange, result);
        return;
    }
    if (exchange->options.sink && size > 0 && !exchange->options.sink(fetch->data, size)) {
        finish(exchange, failure("the body was refused", status));
        return;
    }
    CurlTransferResult result;
    result.completed = true;
    result.responseCode = status;
    finish(exchange, result);
}

void onProgress(emscripten_fetch_t* fetch) {
    FetchExchange* exchange = exchangeOf(fetch);
    if (exchange == nullptr) return;
    exchange->replyBegun = true;
    const std::size_t limit = exchange->options.bodyLimit;
    const std::size_t announced = std::size_t(fetch->totalBytes);
    const std::size_t received = std::size_t(fetch->dataOffset + fetch->numBytes);
    if (limit > 0 && (announced > limit || received > limit)) {
        CurlTransferResult result = failure("the reply body is larger than the limit", fetch->status);
        result.tooLarge = true;
        finish(exchange, result);
    }
}

void onReadyState(emscripten_fetch_t* fetch) {
    FetchExchange* exchange = exchangeOf(fetch);
    if (exchange != nullptr && fetch->readyState >= 2) exchange->replyBegun = true;  // headers received
}

void onConnectTimeout(void* user) {
    auto* exchange = static_cast<FetchExchange*>(user);
    exchange->connectTimer = 0;
    if (!exchange->replyBegun) finish(exchange, failure("connection timed out"));
}

void onDeadline(void* user) {
    auto* exchange = static_cast<FetchExchange*>(user);
    exchange->deadlineTimer = 0;
    finish(exchange, failure("the exchange took longer than its deadline"));
}

}  // namespace

struct NetworkWorker::State {};

NetworkWorker::NetworkWorker() = default;

NetworkWorker::~NetworkWorker() { stop(); }

void NetworkWorker::start(CurlTransferOptions options, Completion completion) {
    if (_stopping) return;
    if (NetworkActivity::isOffline() ||
        (options.url.rfind("https://", 0) != 0 && options.url.rfind("http://", 0) != 0)) {
        completion(failure(NetworkActivity::isOffline() ? "offline" : "only http and https URLs are fetched"));
        return;
    }
    auto* exchange = new FetchExchange;
    exchange->options = std::move(options);
    exchange->completion = std::move(completion);
    running().insert(exchange);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, exchange->options.post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = exchange;
    attr.onsuccess = onDone;
    attr.onerror = onDone;
    attr.onprogress = onProgress;
    attr.onreadystatechange = onReadyState;
    if (exchange->options.headers) {
        for (const std::string& line : *exchange->options.headers) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            exchange->headerTexts.push_back(line.substr(0, colon));
            exchange->headerTexts.push_back(value == std::string::npos ? "" : line.substr(value));
        }
        for (const std::string& text : exchange->headerTexts) exchange->headerPointers.push_back(text.c_str());
        exchange->headerPointers.push_back(nullptr);
        attr.requestHeaders = exchange->headerPointers.data();
    }
    if (exchange->options.post && exchange->options.body && !exchange->options.body->empty()) {
        attr.requestData = exchange->options.body->data();
        attr.requestDataSize = exchange->options.body->size();
    }
    if (exchange->options.connectTimeoutSeconds > 0)
        exchange->connectTimer =
            emscripten_set_timeout(onConnectTimeout, double(exchange->options.connectTimeoutSeconds) * 1000.0, exchange);
    if (exchange->options.deadlineSeconds > 0)
        exchange->deadlineTimer =
            emscripten_set_timeout(onDeadline, double(exchange->options.deadlineSeconds) * 1000.0, exchange);
    const std::string url = exchange->options.url;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (running().count(exchange) != 0) {
        exchange->fetch = fetch;
    } else if (fetch != nullptr) {
        // It ended inside the call, before its fetch was known.
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
    }
}

void NetworkWorker::stop() { _stopping = true; }

// The browser holds the trust store and the TLS library.
void setExtraTrustedCertificates(const std::string&) {}
std::string getExtraTrustedCertificates() { return {}; }

}  // namespace engine
