// Static helpers of the service library: the resource cipher, Base64, the
// on/off flags of the info store, screen margins, system font names and small
// text and bit helpers. The cipher and gzip work is done by CommonUtilsPrivate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animate.h"
#include "engine/base/Types.h"

namespace VeskoLibrary {

enum SystemFontWeight : int {
    SystemFontWeightUltralight = 0,
    SystemFontWeightThin = 1,
    SystemFontWeightLight = 2,
    SystemFontWeightRegular = 3,
    SystemFontWeightMedium = 4,
    SystemFontWeightSemibold = 5,
};

class CommonUtils {
public:
    CommonUtils() = delete;

    // ---- resource cipher (texts end at their first zero byte) ----------------
    // Base64 of the AES-256-CBC cipher text of the zero-padded text; "" for "".
    static std::string encrypt(const std::string& text);
    // The plain text, up to its first zero byte; "" for "" or text that is not
    // the Base64 form of whole cipher blocks.
    static std::string decrypt(const std::string& base64);
    // The decrypted text of a whole encrypted file (packaged content or the
    // writable folder); "" when it cannot be read.
    static std::string getBinFileContents(const std::string& path);

    // ---- plain Base64 -------------------------------------------------------------
    static std::string base64Encrypt(const std::string& text);
    // The decoded bytes up to the first zero byte; "" for "" or text that is not Base64.
    static std::string base64Decrypt(const std::string& text);

    // ---- on/off flags (store file "Base"; off only when stored as "0") --------
    static bool getAvailable(const std::string& key);
    static void setAvailable(const std::string& key, bool on);

    // ---- frame-sequence animations ------------------------------------------------
    // Frames "%s_%d.png" (name, n) of the sprite-frame cache, loaded by the caller.
    // The animation is built once per key and kept in the engine's animation
    // cache until removeFSAnimate(key); every call returns a new Animate over it.
    // Frames 1 .. count, and with pingPong count - 1 down to 2 after them; key
    // "%s_%d_%f_%d" (name, count, delay, pingPong as 0 or 1).
    static engine::Animate* createFSAnimate(const std::string& name, int count, float delay, bool pingPong,
                                            std::string* keyOut = nullptr);
    // The listed frame numbers in list order; key: the name, "_", every number
    // followed by "_", then the delay with six decimals (name_1_2_3_0.080000).
    static engine::Animate* createFSAnimate(const std::string& name, const std::vector<int>& frames, float delay,
                                            std::string* keyOut = nullptr);
    static void removeFSAnimate(const std::string& key);

    // ---- screen margins ----------------------------------------------------------
    // True when the device screen (frame, in pixels) is unusually tall or wide:
    // width / height above 1.8 or below 0.55.
    static bool isFullScreen();
    // The top margin to keep free on such screens: 90 device pixels in design
    // units; 0 on other screens. Both forms give the same value.
    static float fullScreenMarginTop();
    static float fullScreenMarginTopCompact();
    static float fullScreenMarginBottom();

    // ---- system fonts and small helpers ---------------------------------------
    static std::string getSystemFont(SystemFontWeight weight);
    // Replaces every occurrence of from, scanning on after each inserted text;
    // an empty from changes nothing.
    static void stringReplace(std::string& text, const std::string& from, const std::string& to);
    // Entry i is bit i of n, up to the highest set bit; 0 gives an empty list.
    static std::vector<bool> convertNumToBoolVector(unsigned int n);
    // Sum of 2^i over the true entries (entries past the width of the result are ignored).
    static unsigned int convertBoolVectorToNum(const std::vector<bool>& bits);

    // ---- the app's Java part (PlatformBridgeCommon does the work) -------------
    // The app version; "1.0" when it cannot be asked.
    static std::string getAppVersion();
    static void share(const engine::Vec2& position, const std::string& text,
                      const std::function<void(bool)>& callback, bool flag, const std::string& text2);
    static void copyToPasteboard(const std::string& text);
    static void scheduleLocalNotification(const std::string& text);
    static void scheduleLocalNotificationOnce(const std::string& text1, const std::string& text2, int value);
    static void cancelLocalNotification(const std::string& text);
    static void cancelLocalNotification();

    // ---- rating prompt (RatingPrompt does the work) ----------------------------
    static bool isNeedRate();
    static void rate();
    static void rateIGVersion();
    static void rateLater();
    static void rateSysPop();

    // ---- device operations that do nothing on this platform -------------------
    static std::string getDeviceName();
    static std::string toSystemDate(long seconds);
    static void vibrate(bool on);
    static void keepScreen(bool on);
    static void showLeaderboard(int board);
    static void saveToLeaderboard(int board, long score);
    static void feedback();
    static bool canFeedback();
    static void scheduleLocalNotification(const std::vector<std::string>& texts);
};

}  // namespace VeskoLibrary
