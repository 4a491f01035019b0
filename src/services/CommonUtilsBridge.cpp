// CommonUtils' names for the operations of the platform bridge and the rating prompt.
#include "services/CommonUtils.h"
#include "services/PlatformBridgeCommon.h"
#include "services/RatingPrompt.h"

namespace VeskoLibrary {

// Returns the bridge's answer directly; nothing is cached at this level.
std::string CommonUtils::getAppVersion() { return PlatformBridgeCommon::getAppVersion(); }

// The callback is only handed on and is not called here, so when it runs and what its bool carries
// are settled by the bridge.
void CommonUtils::share(const engine::Vec2& position, const std::string& text,
                        const std::function<void(bool)>& callback, bool flag, const std::string& text2) {
    PlatformBridgeCommon::share(position, text, callback, flag, text2);
}

void CommonUtils::copyToPasteboard(const std::string& text) { PlatformBridgeCommon::copyToPasteboard(text); }

void CommonUtils::scheduleLocalNotification(const std::string& text) {
    PlatformBridgeCommon::scheduleLocalNotification(text);
}

void CommonUtils::scheduleLocalNotificationOnce(const std::string& text1, const std::string& text2, int value) {
    PlatformBridgeCommon::scheduleLocalNotificationOnce(text1, text2, value);
}

void CommonUtils::cancelLocalNotification(const std::string& text) {
    PlatformBridgeCommon::cancelLocalNotification(text);
}

// Calls the bridge's overload without arguments instead of passing an empty text to the one above,
// so the two ways of cancelling stay distinct.
void CommonUtils::cancelLocalNotification() { PlatformBridgeCommon::cancelLocalNotification(); }

bool CommonUtils::isNeedRate() { return RatingPrompt::isNeedRate(); }

// This call and the three below do not ask isNeedRate first; a caller that wants that check makes
// it beforehand.
void CommonUtils::rate() { RatingPrompt::rate(); }

void CommonUtils::rateIGVersion() { RatingPrompt::rateIGVersion(); }

void CommonUtils::rateLater() { RatingPrompt::rateLater(); }

void CommonUtils::rateSysPop() { RatingPrompt::rateSysPop(); }

}  // namespace VeskoLibrary
