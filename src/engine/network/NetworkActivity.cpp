/*
 * Counts the exchanges on their way from a worker to the main thread, and holds their outcomes
 * back while the gate is shut. An Exchange raises both counters when made and lowers each of them
 * once, in its destructor at the latest. Outcomes go through postOutcome, which passes the gate
 * before it queues anything.
 */
#include "engine/network/NetworkActivity.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

std::atomic<bool> offline{false};
std::atomic<int> unposted{0};
std::atomic<int> notDelivered{0};

std::mutex gateMutex;
std::condition_variable gateOpened;
bool gateOpen = true;

NetworkActivity::RequestObserver& observer() {
    static NetworkActivity::RequestObserver instance;
    return instance;
}

}  // namespace

void NetworkActivity::setOffline(bool on) { offline = on; }

bool NetworkActivity::isOffline() { return offline; }

NetworkActivity::Exchange::Exchange() {
    ++unposted;
    ++notDelivered;
}

NetworkActivity::Exchange::~Exchange() {
    posted();
    delivered();
}

void NetworkActivity::Exchange::posted() {
    // The flag's old value decides, so a second call, such as the destructor's after a normal
    // delivery, does not lower the counter again.
    if (!_posted.exchange(true)) --unposted;
}

void NetworkActivity::Exchange::delivered() {
    if (!_delivered.exchange(true)) --notDelivered;
}

void NetworkActivity::postOutcome(const std::shared_ptr<Exchange>& exchange, std::function<void()> deliver) {
    // Held until the outcome is queued, so setGateOpen(false) cannot return with one halfway into
    // the queue.
    std::unique_lock<std::mutex> lock(gateMutex);
    gateOpened.wait(lock, [] { return gateOpen; });
    Director::getInstance()->getScheduler()->performFunctionInMainThread([exchange, deliver = std::move(deliver)] {
        deliver();
        exchange->delivered();
    });
    // Marked after queuing: inFlight must not drop while the outcome is still on its way to the
    // queue.
    exchange->posted();
}

void NetworkActivity::setGateOpen(bool open) {
    {
        const std::lock_guard<std::mutex> lock(gateMutex);
        gateOpen = open;
    }
    if (open) gateOpened.notify_all();
}

int NetworkActivity::inFlight() { return unposted; }

int NetworkActivity::undelivered() { return notDelivered; }

void NetworkActivity::setRequestObserver(RequestObserver observer_) { observer() = std::move(observer_); }

void NetworkActivity::requestSent(const std::string& url, const std::vector<char>& body) {
    if (observer()) observer()(url, body);
}

}  // namespace engine
