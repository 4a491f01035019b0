// Requests per client address, as token buckets: each address may send a
// burst of requests at once and then so many a second. Addresses that have
// been quiet long enough to fill their bucket again are forgotten.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gameserver {

struct RateLimit {
    double burst = 0;      // requests at once; 0: no limit
    double perSecond = 0;  // requests a second after the burst
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit) : _limit(limit) {}

    // True when `address` may send one more request now (and counts it).
    bool allow(const std::string& address, std::chrono::steady_clock::time_point now);
    // Whole seconds until the next request of `address` would be let through.
    int retryAfter() const;

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        std::chrono::steady_clock::time_point swept;
    };
    static constexpr size_t kShards = 16;

    RateLimit _limit;
    Shard _shards[kShards];
};

}  // namespace gameserver
