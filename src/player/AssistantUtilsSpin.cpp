// Lucky-spin allowance per two-hour window and the phone-piece count.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/platform/Seams.h"
#include "player/AssistantUtils.h"

namespace {

const char* const kWindowKey = "C40223D5-63C8-472F-BDD9-0692319DB109";
const char* const kSpinsLeftKey = "A7BAEF5B-C66A-4D84-9B58-5566AA9804B5";
const char* const kDebrisKey = "DACB7AD3-E585-4885-9246-13FCB97EE3DC";

// Windows are aligned to multiples of this many seconds since 1970, so they
// start at the same instants on every device.
constexpr int64_t kWindowSeconds = 7200;
constexpr int kSpinsPerWindow = 20;
constexpr int kDebrisCeiling = 99;
// The last window whose end in seconds still fits the clock's type.
constexpr int64_t kLastWindow = INT64_MAX / kWindowSeconds - 1;

std::string twoDigits(long value) { return (value <= 9 ? "0" : "") + std::to_string(value); }

}  // namespace

int AssistantUtils::canSpinNum() {
    const int64_t window = engine::seams::wallClockSeconds() / kWindowSeconds;
    if (readNumber(kWindowKey, 0, kLastWindow) < window) {
        writeNumber(kWindowKey, window);
        writeNumber(kSpinsLeftKey, kSpinsPerWindow);
    }
    return static_cast<int>(readNumber(kSpinsLeftKey, 0, kSpinsPerWindow));
}

int AssistantUtils::getSpinNumNow() {
    const int64_t window = engine::seams::wallClockSeconds() / kWindowSeconds;
    if (readNumber(kWindowKey, 0, kLastWindow) < window) return kSpinsPerWindow;
    return static_cast<int>(readNumber(kSpinsLeftKey, 0, kSpinsPerWindow));
}

bool AssistantUtils::addOneSpin() {
    const int left = canSpinNum();
    if (left <= 0) return false;
    return writeNumber(kSpinsLeftKey, left - 1);
}

int64_t AssistantUtils::getCanSpinWaitTime() {
    const int64_t now = engine::seams::wallClockSeconds();
    if (readText(kWindowKey).empty()) return kWindowSeconds - now;
    return (readNumber(kWindowKey, 0, kLastWindow) + 1) * kWindowSeconds - now;
}

std::string AssistantUtils::formatWaitTime(long seconds) {
    if (seconds < 0) return "00:00:00";
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds % 3600 / 60) + ":" + twoDigits(seconds % 60);
}

int AssistantUtils::getSpinDebris() {
    return static_cast<int>(readNumber(kDebrisKey, 0, kDebrisCeiling));
}

void AssistantUtils::addSpinDebris(int count) {
    const int64_t v = static_cast<int64_t>(getSpinDebris()) + count;
    writeNumber(kDebrisKey, v < kDebrisCeiling ? v : kDebrisCeiling);
}
