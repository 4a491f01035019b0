// Banner and interstitial ads.
#pragma once

namespace VeskoLibrary {

// Passed to the banner loader; nothing is called on it on this platform.
class BannerAdsDelegate {
public:
    virtual ~BannerAdsDelegate() = default;
};

class AdUtils {
public:
    // The arguments stay on the native side.
    static void bannerLoad(bool show, float offset, BannerAdsDelegate* delegate);
    static void bannerRemove();
    static void bannerHide();
    static void bannerShow();
    static void bannerOffsetX(float offset);
    static void interstitialLoad();
    static void interstitialShow();
    // The window width in pixels.
    static float bannerWidth();
    // The height kept free at the bottom for the banner: window width × 5 / 32.
    static float bannerHeight();
};

}  // namespace VeskoLibrary
