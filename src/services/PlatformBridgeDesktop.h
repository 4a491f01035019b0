// The desktop stand-in for the app's Java part.
//
// Every method of the Java helper's table answers as a phone would, with
// outcomes that tests and tools can set:
//  - rewarded video: "videoLoad" makes a video ready after the load delay (at
//    once when the delay is 0, never when there is no fill); "videoShow" of a
//    ready video plays it, and after the reward delay the video ends: with the
//    reward outcome the activity's videoReward callback is called; with the
//    closed outcome it ends without a reward. A negative reward delay keeps the
//    video on screen until finishShownVideo();
//  - WeChat: available unless set otherwise; "wechatLogin" answers after the
//    login delay through loginOK(code), loginFaild or loginCancel;
//  - banner, interstitial, native ads, shares, clipboard and notifications are
//    recorded; the banner's visibility, the clipboard text and the scheduled
//    notifications can be read back.
// Delays are game time: they run on the engine's scheduler, frame by frame, so
// a headless run is deterministic. Every call is recorded in order.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

class DesktopPlatformBridge : public PlatformBridge {
public:
    enum class VideoOutcome { Rewarded, Closed };
    enum class LoginOutcome { Succeed, Fail, Cancel };

    struct Call {
        std::string method;
        std::string signature;
        std::vector<JavaArgument> arguments;
    };

    // The bridge used when no other is installed. Lives until the process ends.
    static DesktopPlatformBridge* getInstance();

    DesktopPlatformBridge();
    ~DesktopPlatformBridge() override;
    DesktopPlatformBridge(const DesktopPlatformBridge&) = delete;
    DesktopPlatformBridge& operator=(const DesktopPlatformBridge&) = delete;

    bool callStaticMethod(const std::string& className, const std::string& methodName,
                          const std::string& signature, const std::vector<JavaArgument>& arguments,
                          std::string& result) override;

    // ---- outcomes (defaults in brackets) ------------------------------------
    // Whether loads find a video at all [true].
    void setVideoFill(bool fill) { _videoFill = fill; }
    // Seconds from "videoLoad" to ready; 0 makes it ready at once [2].
    void setVideoLoadDelay(float seconds) { _videoLoadDelay = seconds; }
    // Seconds a video plays before it ends; negative: until finishShownVideo() [3].
    void setRewardDelay(float seconds) { _rewardDelay = seconds; }
    // How a video that ends comes out [Rewarded].
    void setVideoOutcome(VideoOutcome outcome) { _videoOutcome = outcome; }
    // The answer of "wechatAvailable" [true].
    void setWechatAvailable(bool available) { _wechatAvailable = available; }
    // How a login ends, and the code a successful one answers with [Succeed, "desktop-login-code"].
    void setLoginOutcome(LoginOutcome outcome, const std::string& code = "desktop-login-code");
    // Seconds from "wechatLogin" to the answer [1].
    void setLoginDelay(float seconds) { _loginDelay = seconds; }
    // The answer of "getVersion" ["1.0.0"].
    void setAppVersion(const std::string& version) { _appVersion = version; }
    // Makes a method (under every signature) unknown, as on a Java part without it.
    void setMethodMissing(const std::string& method, bool missing);

    // Told of every WeChat share (the text, a picture path or a link, and
    // whether it goes to a chat rather than the timeline); the desktop runner
    // says where the picture is. Kept by reset().
    void setShareListener(std::function<void(const std::string& text, bool chat)> listener) {
        _shareListener = std::move(listener);
    }

    // Told when a rewarded video starts (with the seconds it plays, negative
    // when it plays until finishShownVideo()) and when it ends; the desktop
    // runner shows a video screen meanwhile. Kept by reset().
    void setVideoListener(std::function<void(bool playing, float seconds)> listener) {
        _videoListener = std::move(listener);
    }

    // Ends the video on screen now, as its outcome says. False when none is playing.
    bool finishShownVideo();

    // Back to the defaults; forgets the calls, the pending answers and all state.
    void reset();

    // ---- what happened -------------------------------------------------------
    const std::vector<Call>& calls() const { return _calls; }
    // How often the method was called (any signature).
    int callCount(const std::string& method) const;
    void clearCalls() { _calls.clear(); }
    bool isVideoReady() const { return _video == Video::Ready; }
    bool isVideoPlaying() const { return _video == Video::Playing; }
    bool isBannerVisible() const { return _bannerLoaded && !_bannerHidden; }
    // An answer waits for its delay (a video loading or playing to its end, a login).
    bool hasPendingAnswers() const { return !_pending.empty(); }
    const std::string& clipboard() const { return _clipboard; }
    // Texts of the scheduled notifications, in scheduling order.
    const std::vector<std::string>& scheduledNotifications() const { return _notifications; }

    // Advances the pending answers by dt seconds of game time. The engine's
    // scheduler calls it every frame while answers are pending.
    void advance(float dt);

private:
    enum class Video { None, Loading, Ready, Playing };
    struct Pending {
        double remaining;
        unsigned id;
        std::function<void()> fire;
    };

    void dispatch(const std::string& method, const std::string& signature,
                  const std::vector<JavaArgument>& arguments, std::string& result);
    unsigned after(float seconds, std::function<void()> fire);
    void cancel(unsigned id);
    void endVideo();
    void ensureTicking();
    void stopTicking();
    void applyDefaults();

    std::vector<Call> _calls;
    std::vector<Pending> _pending;
    unsigned _nextId = 1;
    bool _ticking = false;

    bool _videoFill = true;
    float _videoLoadDelay = 2.f;
    float _rewardDelay = 3.f;
    VideoOutcome _videoOutcome = VideoOutcome::Rewarded;
    bool _wechatAvailable = true;
    LoginOutcome _loginOutcome = LoginOutcome::Succeed;
    std::string _loginCode;
    float _loginDelay = 1.f;
    std::string _appVersion;
    std::vector<std::string> _missing;

    Video _video = Video::None;
    unsigned _videoTimer = 0;
    bool _bannerLoaded = false;
    bool _bannerHidden = false;
    std::string _clipboard;
    std::vector<std::string> _notifications;
    std::function<void(const std::string&, bool)> _shareListener;
    std::function<void(bool, float)> _videoListener;
};

}  // namespace VeskoLibrary
