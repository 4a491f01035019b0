// What the HTTP client and the downloader have on their way, for tools that
// run the game frame by frame and must know whether a reply is still coming
// (and want it to arrive between frames, never in the middle of one);
// a switch that makes every exchange fail at once, as without a network; and
// an observer of the requests sent.
//
// The counters and the switch are thread safe; the observer runs on the main
// thread, from HttpClient::send.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NetworkActivity {
public:
    NetworkActivity() = delete;

    // While offline, every exchange fails without going to the network.
    static void setOffline(bool offline);
    static bool isOffline();

    // One exchange from the moment it is handed to a worker: the worker marks
    // it posted once its outcome waits in the main thread's queue, and the
    // main thread delivered once its callback ran. One dropped on the way (a
    // worker stopping, a queue cleared) counts as both when its last copy goes.
    class Exchange {
    public:
        Exchange();
        ~Exchange();
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
        void posted();
        void delivered();

    private:
        std::atomic<bool> _posted{false};
        std::atomic<bool> _delivered{false};
    };
    // From a worker: queues `deliver` on the main thread, to run once and then
    // mark the exchange delivered, and marks it posted. While the gate is shut
    // this waits for it to open, so that no outcome is queued while a frame runs.
    static void postOutcome(const std::shared_ptr<Exchange>& exchange, std::function<void()> deliver);
    // Open at first. A tool that steps frames by hand shuts it while a frame
    // runs and opens it between frames.
    static void setGateOpen(bool open);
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
