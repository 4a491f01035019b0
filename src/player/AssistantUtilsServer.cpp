// Talking to the game server: one form post per request over HTTPS, the reply
// handed back as text on the main thread.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "BuildSettings.h"
#include "engine/network/HttpClient.h"
#include "player/AssistantUtils.h"

namespace {

std::string& serverUrlSetting() {
    static std::string url = [] {
        const char* fromEnvironment = std::getenv("PEBBLIX_SERVER_URL");
        return std::string(fromEnvironment != nullptr && *fromEnvironment ? fromEnvironment
                                                                           : pebblix::build::kServerUrl);
    }();
    return url;
}

std::function<bool()>& networkProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Every byte but the unreserved ones as "%XX", so that a value can never add
// or change a parameter.
void appendEncoded(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

}  // namespace

bool AssistantUtils::haveNetwork() {
    const std::function<bool()>& probe = networkProbe();
    return probe ? probe() : true;
}

void AssistantUtils::setNetworkProbe(std::function<bool()> probe) { networkProbe() = std::move(probe); }

std::string AssistantUtils::getServerUrl() { return serverUrlSetting(); }

void AssistantUtils::setServerUrl(const std::string& url) { serverUrlSetting() = url; }

void AssistantUtils::connect(const std::string& endpoint, const ServerParams& params, const ServerCallback& callback,
                             int timeout) {
    std::string body;
    for (const auto& [name, value] : params) {
        appendEncoded(body, name);
        body.push_back('=');
        appendEncoded(body, value);
        body.push_back('&');
    }
    std::string base = getServerUrl();
    while (!base.empty() && base.back() == '/') base.pop_back();

    auto* request = new engine::HttpRequest();
    request->setRequestType(engine::HttpRequest::Type::POST);
    request->setUrl(base + "/pebblix/" + endpoint + ".do");
    request->setRequestData(body.data(), body.size());
    request->setResponseCallback([callback](engine::HttpClient*, engine::HttpResponse* response) {
        if (!callback) return;
        const std::vector<char>& data = response->getResponseData();
        const void* zero = data.empty() ? nullptr : std::memchr(data.data(), 0, data.size());
        const std::size_t length = zero ? static_cast<const char*>(zero) - data.data() : data.size();
        // A body that starts with a zero byte is as empty as one without bytes.
        if (!response->isSucceed() || length == 0) {
            callback(false, "");
            return;
        }
        callback(true, std::string(data.data(), length));
    });
    engine::HttpClient* client = engine::HttpClient::getInstance();
    client->setTimeoutForConnect(timeout);
    client->send(request);
    request->release();
}
