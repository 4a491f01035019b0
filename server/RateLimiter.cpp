/*
 * Decides per address whether a request passes. Addresses are spread by hash over shards with a
 * mutex each, so those in different shards do not wait for one another, and allow() sweeps only
 * the shard it uses.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace gameserver {

bool RateLimiter::allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    if (_limit.burst <= 0) return true;
    Shard& shard = _shards[std::hash<std::string>()(address) % kShards];
    std::lock_guard<std::mutex> lock(shard.mutex);
    const auto refill = [&](Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.updated).count();
        b.tokens = std::min(_limit.burst, b.tokens + seconds * _limit.perSecond);
        b.updated = now;
    };
    // Now and then the full buckets go, so the table holds only addresses
    // that sent much lately.
    if (now - shard.swept > std::chrono::seconds(10)) {
        shard.swept = now;
        for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
            refill(it->second);
            it = it->second.tokens >= _limit.burst ? shard.buckets.erase(it) : std::next(it);
        }
    }
    auto [it, made] = shard.buckets.try_emplace(address, Bucket{_limit.burst, now});
    Bucket& bucket = it->second;
    // A new bucket starts full; an old one first earns tokens for the time passed: at 2 a second,
    // half a second adds 1.
    if (!made) refill(bucket);
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

int RateLimiter::retryAfter() const {
    if (_limit.perSecond <= 0) return 60;
    // At 0.4 a second this is ceil(2.5) = 3.
    return std::max(1, static_cast<int>(std::ceil(1 / _limit.perSecond)));
}

}  // namespace gameserver
