/*
 * Forwards banner and interstitial requests through PlatformBridge as calls without arguments or
 * result, and works out the banner's size from the window alone, without asking the platform;
 * horizontal offsets are ignored.
 */
#include "services/AdUtils.h"

#include "engine/scene/Director.h"
#include "services/PlatformBridge.h"

namespace VeskoLibrary {

void AdUtils::bannerLoad(bool /*show*/, float /*offset*/, BannerAdsDelegate* /*delegate*/) {
    PlatformBridge::callVoid("bannerLoad", "()V");
}

void AdUtils::bannerRemove() { PlatformBridge::callVoid("bannerRemove", "()V"); }

void AdUtils::bannerHide() { PlatformBridge::callVoid("bannerHide", "()V"); }

void AdUtils::bannerShow() { PlatformBridge::callVoid("bannerShow", "()V"); }

void AdUtils::bannerOffsetX(float /*offset*/) {}

void AdUtils::interstitialLoad() { PlatformBridge::callVoid("interstitialLoad", "()V"); }

void AdUtils::interstitialShow() { PlatformBridge::callVoid("interstitialShow", "()V"); }

float AdUtils::bannerWidth() { return engine::Director::getInstance()->getFrameSize().width; }

// A window 1280 pixels wide gives 1280 × 5 / 32 = 200 pixels.
float AdUtils::bannerHeight() { return bannerWidth() * 5.f / 32.f; }

}  // namespace VeskoLibrary
