#include "engine/network/NetworkActivity.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<bool> offline{false};
std::atomic<int> unposted{0};
std::atomic<int> notDelivered{0};

NetworkActivity::RequestObserver& observer() {
    static NetworkActivity::RequestObserver instance;
    return instance;
}

}  // namespace

void NetworkActivity::setOffline(bool on) { offline = on; }

bool NetworkActivity::isOffline() { return offline; }

CurlTransferResult NetworkActivity::transfer(const CurlTransferOptions& options) {
    if (!offline) return performCurlTransfer(options);
    CurlTransferResult result;
    result.error = "no network";
    return result;
}

void NetworkActivity::sent() {
    ++unposted;
    ++notDelivered;
}

void NetworkActivity::posted() { --unposted; }

void NetworkActivity::delivered() { --notDelivered; }

int NetworkActivity::inFlight() { return unposted; }

int NetworkActivity::undelivered() { return notDelivered; }

void NetworkActivity::setRequestObserver(RequestObserver observer_) { observer() = std::move(observer_); }

void NetworkActivity::requestSent(const std::string& url, const std::vector<char>& body) {
    if (observer()) observer()(url, body);
}

}  // namespace engine
