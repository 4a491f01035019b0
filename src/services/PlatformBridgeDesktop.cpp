/*
 * Answers the helper-class calls on the desktop by imitating the phone's Java part. A call that
 * passes the checks in callStaticMethod is recorded and handed to dispatch, which changes the
 * simulated state or fills in the text result. Answers that take time are queued by after and
 * fired from advance, which the engine's scheduler runs only while something is pending. They
 * reach the game through the activity callbacks. A video moves from None through Loading and Ready
 * to Playing and back to None, and requests that do not fit the current state are ignored.
 */
#include "services/PlatformBridgeDesktop.h"

#include <algorithm>
#include <variant>

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "services/PlatformBridgeNative.h"

namespace VeskoLibrary {

namespace {

// Together with `this` it identifies the scheduler entry, so scheduling, checking and unscheduling
// must all use the same pair.
const char* const kTickKey = "DesktopPlatformBridge";
// Frame times are floats; a delay counts as passed when less than this is left.
constexpr double kTimeEpsilon = 1e-6;

bool inMethodTable(const std::string& method, const std::string& signature) {
    for (const JavaMethod& m : kPellUtilsMethods) {
        if (method == m.name && signature == m.signature) return true;
    }
    return false;
}

// The index is not checked, and std::get throws if the argument is not text; callStaticMethod has
// already matched the arguments to the signature.
const std::string& textArgument(const std::vector<JavaArgument>& arguments, std::size_t n) {
    return std::get<std::string>(arguments[n]);
}

}  // namespace

DesktopPlatformBridge* DesktopPlatformBridge::getInstance() {
    static DesktopPlatformBridge* instance = new DesktopPlatformBridge();
    return instance;
}

DesktopPlatformBridge::DesktopPlatformBridge() { applyDefaults(); }

// The scheduled callback captures `this`, so it must not outlive the object.
DesktopPlatformBridge::~DesktopPlatformBridge() { stopTicking(); }

// Restores only the adjustable answers; the running state is cleared separately in reset.
void DesktopPlatformBridge::applyDefaults() {
    _videoFill = true;
    _videoLoadDelay = 2.f;
    _rewardDelay = 3.f;
    _videoOutcome = VideoOutcome::Rewarded;
    _wechatAvailable = true;
    _loginOutcome = LoginOutcome::Succeed;
    _loginCode = "desktop-login-code";
    _loginDelay = 1.f;
    _appVersion = "1.0.0";
    _missing.clear();
}

// Queued answers are dropped without firing. The video and share listeners stay installed.
void DesktopPlatformBridge::reset() {
    stopTicking();
    applyDefaults();
    _calls.clear();
    _pending.clear();
    _video = Video::None;
    _videoTimer = 0;
    _bannerLoaded = false;
    _bannerHidden = false;
    _clipboard.clear();
    _notifications.clear();
}

void DesktopPlatformBridge::setLoginOutcome(LoginOutcome outcome, const std::string& code) {
    _loginOutcome = outcome;
    _loginCode = code;
}

// Works by name alone, so hiding "cancelLocalNotification" hides both of its signatures. A name is
// stored at most once, which is why one erase is enough.
void DesktopPlatformBridge::setMethodMissing(const std::string& method, bool missing) {
    auto it = std::find(_missing.begin(), _missing.end(), method);
    if (missing && it == _missing.end()) _missing.push_back(method);
    if (!missing && it != _missing.end()) _missing.erase(it);
}

int DesktopPlatformBridge::callCount(const std::string& method) const {
    return static_cast<int>(
        std::count_if(_calls.begin(), _calls.end(), [&](const Call& c) { return c.method == method; }));
}

bool DesktopPlatformBridge::callStaticMethod(const std::string& className, const std::string& methodName,
                                             const std::string& signature,
                                             const std::vector<JavaArgument>& arguments, std::string& result) {
    result.clear();
    if (className != kPellUtilsClass || !inMethodTable(methodName, signature) ||
        !argumentsMatchSignature(signature, arguments) ||
        std::find(_missing.begin(), _missing.end(), methodName) != _missing.end()) {
        return false;
    }
    // Recorded before dispatch, because dispatch can call back into the game before it returns.
    _calls.push_back(Call{methodName, signature, arguments});
    dispatch(methodName, signature, arguments, result);
    return true;
}

void DesktopPlatformBridge::dispatch(const std::string& method, const std::string& signature,
                                     const std::vector<JavaArgument>& arguments, std::string& result) {
    if (method == "getVersion") {
        result = _appVersion;
    } else if (method == "videoLoad") {
        // Without fill the load gets no answer at all.
        if (_video != Video::None || !_videoFill) return;
        // With no delay the ready callback runs inside this call. The state is set first, so a
        // videoIsReady asked from the callback already gets "1".
        if (_videoLoadDelay <= 0.f) {
            _video = Video::Ready;
            activity::videoReady();
            return;
        }
        _video = Video::Loading;
        after(_videoLoadDelay, [this] {
            if (_video != Video::Loading) return;
            _video = Video::Ready;
            activity::videoReady();
        });
    } else if (method == "videoIsReady") {
        result = _video == Video::Ready ? "1" : "0";
    } else if (method == "videoShow") {
        if (_video != Video::Ready) return;
        _video = Video::Playing;
        // A negative delay starts no timer: the video then plays until finishShownVideo is called.
        if (_rewardDelay >= 0.f) _videoTimer = after(_rewardDelay, [this] { endVideo(); });
        if (_videoListener) _videoListener(true, _rewardDelay);
    } else if (method == "wechatAvailable") {
        result = _wechatAvailable ? "1" : "0";
    } else if (method == "wechatLogin") {
        // Copied now, so a setLoginOutcome made during the wait affects only later logins.
        const LoginOutcome outcome = _loginOutcome;
        const std::string code = _loginCode;
        after(_loginDelay, [outcome, code] {
            switch (outcome) {
                case LoginOutcome::Succeed: activity::loginOK(code); break;
                case LoginOutcome::Fail: activity::loginFaild(); break;
                case LoginOutcome::Cancel: activity::loginCancel(); break;
            }
        });
    } else if (method == "bannerLoad") {
        _bannerLoaded = true;
        _bannerHidden = false;
    } else if (method == "bannerRemove") {
        _bannerLoaded = false;
    } else if (method == "bannerHide") {
        _bannerHidden = true;
    } else if (method == "bannerShow") {
        _bannerHidden = false;
    } else if (method == "setClipboard") {
        _clipboard = textArgument(arguments, 0);
    } else if (method == "scheduleLocalNotification" || method == "scheduleLocalNotificationOnce") {
        // Only the first text is kept here; the other arguments of the "Once" form remain in the
        // call record.
        _notifications.push_back(textArgument(arguments, 0));
    } else if (method == "cancelLocalNotification") {
        if (signature == "()V") {
            _notifications.clear();
        } else {
            const std::string& text = textArgument(arguments, 0);
            _notifications.erase(std::remove(_notifications.begin(), _notifications.end(), text),
                                 _notifications.end());
        }
    } else if (method == "wechatShare") {
        if (_shareListener) {
            const bool chat = arguments.size() > 1 && std::holds_alternative<bool>(arguments[1]) &&
                              std::get<bool>(arguments[1]);
            _shareListener(textArgument(arguments, 0), chat);
        }
    }
    // The remaining methods (store page, interstitial and native ads, app shares)
    // only leave their record.
}

bool DesktopPlatformBridge::finishShownVideo() {
    if (_video != Video::Playing) return false;
    // Without this, the timer of a video ended early could cut short the next one.
    cancel(_videoTimer);
    endVideo();
    return true;
}

void DesktopPlatformBridge::endVideo() {
    _videoTimer = 0;
    if (_video != Video::Playing) return;
    // Set before the callbacks, so a reward handler can request the next load at once.
    _video = Video::None;
    if (_videoListener) _videoListener(false, 0.f);
    if (_videoOutcome == VideoOutcome::Rewarded) activity::videoReward();
}

// Never fires at once: even a zero or negative delay waits for a tick.
unsigned DesktopPlatformBridge::after(float seconds, std::function<void()> fire) {
    const unsigned id = _nextId++;
    _pending.push_back(Pending{std::max(0.0, static_cast<double>(seconds)), id, std::move(fire)});
    ensureTicking();
    return id;
}

void DesktopPlatformBridge::cancel(unsigned id) {
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(), [id](const Pending& p) { return p.id == id; }),
                   _pending.end());
}

// Due answers fire in the order they were queued, not by delay: with 0.3 s queued before 0.1 s, a
// 0.5 s frame fires the 0.3 s one first.
void DesktopPlatformBridge::advance(float dt) {
    std::vector<Pending> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        it->remaining -= dt;
        if (it->remaining <= kTimeEpsilon) {
            // Moved out before firing, since an answer may add to _pending and invalidate the
            // iterator.
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    // Answers may queue further answers; those start counting from the next frame.
    for (Pending& p : due) p.fire();
    if (_pending.empty()) stopTicking();
}

void DesktopPlatformBridge::ensureTicking() {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // The flag alone is not enough: if the scheduler no longer holds the entry, it is scheduled
    // again.
    if (_ticking && scheduler->isScheduled(kTickKey, this)) return;
    scheduler->schedule([this](float dt) { advance(dt); }, this, 0.f, false, kTickKey);
    _ticking = true;
}

void DesktopPlatformBridge::stopTicking() {
    if (!_ticking) return;
    _ticking = false;
    engine::Director::getInstance()->getScheduler()->unschedule(kTickKey, this);
}

}  // namespace VeskoLibrary
