// One HTTP request for the HttpClient: method, URL, body bytes, extra headers,
// a tag, and the function that receives the response on the main thread.
//
// Created with `new` (one reference for the creator). HttpClient::send keeps
// its own reference until the response has been delivered, so the creator may
// release the request right after sending it. Do not change a request once it
// has been sent.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    using ResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

    HttpRequest() = default;

    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // The body bytes, sent exactly as given (zero bytes included).
    void setRequestData(const char* data, std::size_t size) { _data.assign(data, data + size); }
    const std::vector<char>& getRequestData() const { return _data; }

    // Extra header lines, each "Name: value".
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    void setResponseCallback(ResponseCallback callback) { _callback = std::move(callback); }
    const ResponseCallback& getResponseCallback() const { return _callback; }

private:
    Type _type = Type::GET;
    std::string _url;
    std::vector<char> _data;
    std::vector<std::string> _headers;
    std::string _tag;
    ResponseCallback _callback;
};

}  // namespace engine
