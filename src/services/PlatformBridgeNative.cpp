/*
 * Passes video and login results to their delegate singletons, looking each one up inside the
 * posted work so that getInstance runs on the main thread.
 */
#include "services/PlatformBridgeNative.h"

#include <functional>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "services/LoginUtils.h"
#include "services/VideoAds.h"

namespace VeskoLibrary::activity {

namespace {

void post(std::function<void()> work) {
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(work));
}

}  // namespace

void videoReward() {
    post([] { PellAdsVideoDelegate::getInstance()->onCompleted(0); });
}

void loginOK(const std::string& code) {
    // The code is captured by value because the caller's string may be gone when the work runs.
    post([code] { PellLoginDelegateHandle::getInstance()->loginSucceed(code.c_str()); });
}

void loginCancel() {
    post([] { PellLoginDelegateHandle::getInstance()->loginCancelled(); });
}

void loginFaild() {
    post([] { PellLoginDelegateHandle::getInstance()->loginFailed(); });
}

void bannerReady() {}

void videoReady() {}

}  // namespace VeskoLibrary::activity
