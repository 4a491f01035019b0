#include "engine/network/HttpClient.h"

#include <memory>

#include "engine/network/CurlTransfer.h"
#include "engine/network/NetworkActivity.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

HttpClient* HttpClient::getInstance() {
    static HttpClient instance;
    return &instance;
}

HttpClient::HttpClient() {
    // The director must outlive the client: replies are posted to its queue
    // until the worker has stopped, and statics die in reverse order of birth.
    // The TLS library's clean-up at exit must come after the client too.
    Director::getInstance();
    initCurlOnce();
}

HttpClient::~HttpClient() {
    _worker.stop();
    // The process is ending: replies still on their way are not delivered.
    for (HttpResponse* response : _undelivered) response->release();
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    // Reference counts are touched on the main thread only: the response (which
    // holds the request) is made here and released after delivery; the worker
    // only fills it in.
    auto* response = new HttpResponse(request);
    _undelivered.insert(response);
    NetworkActivity::requestSent(request->getUrl(), request->getRequestData());
    auto exchange = std::make_shared<NetworkActivity::Exchange>();
    long connectTimeout = _connectTimeout;
    long readTimeout = _readTimeout;
    _worker.post([this, response, connectTimeout, readTimeout, exchange] {
        if (perform(response, connectTimeout, readTimeout)) {
            NetworkActivity::postOutcome(exchange, [this, response] { deliver(response); });
        }
    });
}

bool HttpClient::perform(HttpResponse* response, long connectTimeout, long readTimeout) {
    HttpRequest* request = response->getHttpRequest();
    std::vector<char>& body = response->responseData();

    CurlTransferOptions options;
    options.url = request->getUrl();
    options.post = request->getRequestType() == HttpRequest::Type::POST;
    options.body = &request->getRequestData();
    options.headers = &request->getHeaders();
    options.connectTimeoutSeconds = connectTimeout;
    options.readTimeoutSeconds = readTimeout;
    options.sink = [&body](const char* data, std::size_t size) {
        body.insert(body.end(), data, data + size);
        return true;
    };
    options.abort = &_worker.abortFlag();

    CurlTransferResult result = NetworkActivity::transfer(options);
    if (_worker.abortFlag()) return false;  // shutting down: nobody is left to deliver to

    response->setResponseCode(result.responseCode);
    if (!result.completed) {
        response->setErrorBuffer(result.error);
    } else if (result.responseCode < 200 || result.responseCode > 299) {
        response->setErrorBuffer("HTTP status " + std::to_string(result.responseCode));
    } else {
        response->setSucceed(true);
    }
    return true;
}

void HttpClient::deliver(HttpResponse* response) {
    // A copy, so that the callback may replace or drop the request's callback.
    HttpRequest::ResponseCallback callback = response->getHttpRequest()->getResponseCallback();
    if (callback) callback(this, response);
    _undelivered.erase(response);
    response->release();
}

}  // namespace engine
