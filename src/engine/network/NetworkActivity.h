// What the HTTP client and the downloader have on their way, for tools that
// run the game frame by frame and must know whether a reply is still coming;
// a switch that makes every exchange fail at once, as without a network; and
// an observer of the requests sent.
//
// The counters and the switch are thread safe; the observer runs on the main
// thread, from HttpClient::send.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/network/CurlTransfer.h"

namespace engine {

class NetworkActivity {
public:
    NetworkActivity() = delete;

    // While offline, every exchange fails without going to the network.
    static void setOffline(bool offline);
    static bool isOffline();
    // The exchange of a worker: a failure while offline, else the real one.
    static CurlTransferResult transfer(const CurlTransferOptions& options);

    // An exchange was handed to a worker; its outcome was posted to the main
    // thread; its callback ran.
    static void sent();
    static void posted();
    static void delivered();
    // Exchanges whose outcome has not been posted yet.
    static int inFlight();
    // Exchanges whose callback has not run yet.
    static int undelivered();

    // Sees every HTTP request as it is sent: its URL and its body. Empty: none.
    using RequestObserver = std::function<void(const std::string& url, const std::vector<char>& body)>;
    static void setRequestObserver(RequestObserver observer);
    static void requestSent(const std::string& url, const std::vector<char>& body);
};

}  // namespace engine
