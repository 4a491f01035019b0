// The engine's HTTP client. Requests run concurrently on one worker thread
// that starts with the first request and is stopped when the process exits, so
// a slow request holds up no other. Each request's callback runs on the main
// thread, from the director's perform-on-main-thread queue, exactly once, in
// the order the requests end.
//
// The timeouts in force when a request is sent apply to it. Connect timeout:
// the longest wait for the connection (30 s at first). Read timeout: the
// longest time without receiving a byte (60 s at first). Total timeout: the
// longest the whole request may take (kExchangeDeadlineSeconds at first). A
// reply body longer than kReplyBodyLimit fails the request (NetworkLimits.h).
//
// send() and the callbacks belong to the main thread.
#pragma once

#include <atomic>
#include <unordered_set>

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/NetworkLimits.h"
#include "engine/network/NetworkWorker.h"

namespace engine {

class HttpClient {
public:
    static HttpClient* getInstance();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

    void send(HttpRequest* request);

    void setTimeoutForConnect(int seconds) { _connectTimeout = seconds; }
    int getTimeoutForConnect() const { return _connectTimeout; }
    void setTimeoutForRead(int seconds) { _readTimeout = seconds; }
    int getTimeoutForRead() const { return _readTimeout; }
    void setTimeoutForTotal(int seconds) { _totalTimeout = seconds; }

private:
    HttpClient();
    void deliver(HttpResponse* response);

    std::atomic<int> _connectTimeout{30};
    std::atomic<int> _readTimeout{60};
    std::atomic<int> _totalTimeout{kExchangeDeadlineSeconds};
    // Responses made by send() and not delivered yet (main thread only); what
    // is left when the client goes is released without its callback.
    std::unordered_set<HttpResponse*> _undelivered;
    NetworkWorker _worker;
};

}  // namespace engine
