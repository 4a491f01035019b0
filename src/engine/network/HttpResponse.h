// The outcome of one HttpRequest, handed to the request's callback on the main
// thread. The response holds a reference to its request.
//
// Succeeded means the exchange ran to its end and the server answered with a
// 2xx status. On failure the error text says why; whatever body did arrive is
// still in the response data, unless it was longer than the limit.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/HttpRequest.h"

namespace engine {

class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request) : _request(request) {}

    HttpRequest* getHttpRequest() const { return _request.get(); }
    bool isSucceed() const { return _succeed; }
    // The HTTP status, or 0 when no reply arrived.
    long getResponseCode() const { return _responseCode; }
    // The body bytes exactly as received.
    const std::vector<char>& getResponseData() const { return _data; }
    const std::string& getErrorBuffer() const { return _error; }

    void setSucceed(bool succeed) { _succeed = succeed; }
    void setResponseCode(long code) { _responseCode = code; }
    std::vector<char>& responseData() { return _data; }
    void setErrorBuffer(const std::string& error) { _error = error; }

private:
    RefPtr<HttpRequest> _request;
    bool _succeed = false;
    long _responseCode = 0;
    std::vector<char> _data;
    std::string _error;
};

}  // namespace engine
