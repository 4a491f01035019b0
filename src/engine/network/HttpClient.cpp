#include "engine/network/HttpClient.h"

#include <memory>
#include <utility>

#include "engine/network/CurlTransfer.h"
#include "engine/network/NetworkActivity.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// On the worker: fills the response in from the outcome of its exchange.
void complete(HttpResponse* response, const CurlTransferResult& result) {
    response->setResponseCode(result.responseCode);
    if (!result.completed) {
        response->setErrorBuffer(result.error);
        // What arrived of a body that is too long is of no use to anyone.
        if (result.tooLarge) std::vector<char>().swap(response->responseData());
    } else if (result.responseCode < 200 || result.responseCode > 299) {
        response->setErrorBuffer("HTTP status " + std::to_string(result.responseCode));
    } else {
        response->setSucceed(true);
    }
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    static HttpClient instance;
    return &instance;
}

HttpClient::HttpClient() {
    // The director must outlive the client: replies are posted to its queue
    // until the worker has stopped, and statics die in reverse order of birth.
    Director::getInstance();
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

    std::vector<char>& body = response->responseData();
    CurlTransferOptions options;
    options.url = request->getUrl();
    options.post = request->getRequestType() == HttpRequest::Type::POST;
    options.body = &request->getRequestData();
    options.headers = &request->getHeaders();
    options.connectTimeoutSeconds = _connectTimeout;
    options.readTimeoutSeconds = _readTimeout;
    options.deadlineSeconds = _totalTimeout;
    options.bodyLimit = kReplyBodyLimit;
    options.sink = [&body](const char* data, std::size_t size) {
        body.insert(body.end(), data, data + size);
        return true;
    };
    _worker.start(std::move(options), [this, response, exchange](const CurlTransferResult& result) {
        complete(response, result);
        NetworkActivity::postOutcome(exchange, [this, response] { deliver(response); });
    });
}

void HttpClient::deliver(HttpResponse* response) {
    // A copy, so that the callback may replace or drop the request's callback.
    HttpRequest::ResponseCallback callback = response->getHttpRequest()->getResponseCallback();
    if (callback) callback(this, response);
    _undelivered.erase(response);
    response->release();
}

}  // namespace engine
