// The general operations that reach the app's Java part: app version, app
// share, clipboard and local notifications. CommonUtils offers them to the game
// under the same names.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Types.h"

namespace VeskoLibrary {

class PlatformBridgeCommon {
public:
    PlatformBridgeCommon() = delete;

    // The app version from the Java part; "1.0" when it cannot be asked.
    static std::string getAppVersion();
    // Shares the first text through the system's share sheet; the rest stays here.
    static void share(const engine::Vec2& position, const std::string& text,
                      const std::function<void(bool)>& callback, bool flag, const std::string& text2);
    static void copyToPasteboard(const std::string& text);
    static void scheduleLocalNotification(const std::string& text);
    static void scheduleLocalNotificationOnce(const std::string& text1, const std::string& text2, int value);
    static void cancelLocalNotification(const std::string& text);
    // Cancels every local notification.
    static void cancelLocalNotification();
};

}  // namespace VeskoLibrary
