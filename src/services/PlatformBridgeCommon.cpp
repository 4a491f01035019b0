/*
 * Each operation makes one call through PlatformBridge, pairing the method name with the signature
 * that fits its arguments. No state is kept, and the success of the void calls is not reported, so
 * callers cannot tell when the Java method was not found.
 */
#include "services/PlatformBridgeCommon.h"

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

std::string PlatformBridgeCommon::getAppVersion() {
    bool found = false;
    std::string version = PlatformBridge::callText("getVersion", "()Ljava/lang/String;", &found);
    // `found` decides, not the text: an empty version that the Java part did answer is returned as
    // it is.
    return found ? version : std::string("1.0");
}

void PlatformBridgeCommon::share(const engine::Vec2& /*position*/, const std::string& text,
                                 const std::function<void(bool)>& /*callback*/, bool /*flag*/,
                                 const std::string& /*text2*/) {
    PlatformBridge::callVoid("appShare", "(Ljava/lang/String;)V", {text});
}

void PlatformBridgeCommon::copyToPasteboard(const std::string& text) {
    PlatformBridge::callVoid("setClipboard", "(Ljava/lang/String;)V", {text});
}

void PlatformBridgeCommon::scheduleLocalNotification(const std::string& text) {
    PlatformBridge::callVoid("scheduleLocalNotification", "(Ljava/lang/String;)V", {text});
}

void PlatformBridgeCommon::scheduleLocalNotificationOnce(const std::string& text1, const std::string& text2,
                                                         int value) {
    // The order and types of this list must follow the signature: two strings, then an int.
    PlatformBridge::callVoid("scheduleLocalNotificationOnce", "(Ljava/lang/String;Ljava/lang/String;I)V",
                             {text1, text2, value});
}

void PlatformBridgeCommon::cancelLocalNotification(const std::string& text) {
    PlatformBridge::callVoid("cancelLocalNotification", "(Ljava/lang/String;)V", {text});
}

// Shares its Java name with the version taking a text; the empty parameter list selects this one.
void PlatformBridgeCommon::cancelLocalNotification() { PlatformBridge::callVoid("cancelLocalNotification", "()V"); }

}  // namespace VeskoLibrary
