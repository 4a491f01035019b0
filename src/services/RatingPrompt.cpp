/*
 * Two stored values decide whether to ask for a rating: the time of the first check and the
 * version last answered. isNeedRate writes only when no time is stored yet. rate and rateIGVersion
 * store the current version, which keeps the answer at no until the version changes.
 */
#include "engine/base/CharConv.h"
#include "services/RatingPrompt.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "engine/platform/Seams.h"
#include "services/InfoUtils.h"
#include "services/PlatformBridge.h"
#include "services/PlatformBridgeCommon.h"

namespace VeskoLibrary {

namespace {

const char* const kFile = "Base";
const char* const kFirstCheckKey = "B37C87CD-CF1E-453B-9FB3-084E98DB56B7";
const char* const kAnsweredVersionKey = "CF430ADB-DFA5-462C-9369-23A5CD2053CF";
const char* const kLaterKey = "EC10E863-BECC-4F31-A65E-3398EE8DB3CB";
constexpr int64_t kWaitSeconds = 86400;

void storeNow(const char* key) {
    InfoUtils::setStringForKey(kFile, key, std::to_string(engine::seams::wallClockSeconds()));
}

void markAnswered() {
    InfoUtils::setStringForKey(kFile, kAnsweredVersionKey, PlatformBridgeCommon::getAppVersion());
}

}  // namespace

bool RatingPrompt::isNeedRate() {
    const std::string first = InfoUtils::stringForKey(kFile, kFirstCheckKey);
    if (first.empty()) {
        storeNow(kFirstCheckKey);
        return false;
    }
    // Text that is not a number reads as time 0, so the day counts as passed.
    int64_t since = 0;
    engine::fromChars(first.data(), first.data() + first.size(), since);
    // Exactly 86400 seconds is still too early; 86401 is the first difference that passes. A clock
    // set back before the stored time gives a negative difference, which also means no.
    if (engine::seams::wallClockSeconds() - since <= kWaitSeconds) return false;
    return InfoUtils::stringForKey(kFile, kAnsweredVersionKey) != PlatformBridgeCommon::getAppVersion();
}

void RatingPrompt::rate() {
    PlatformBridge::callVoid("skipMarket", "()V");
    markAnswered();
}

void RatingPrompt::rateIGVersion() { markAnswered(); }

void RatingPrompt::rateLater() { storeNow(kLaterKey); }

}  // namespace VeskoLibrary
