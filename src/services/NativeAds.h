// Native ads shown inside dialogs.
#pragma once

#include "engine/base/Types.h"

namespace VeskoLibrary {

// Listener of a native-ad load; nothing is called on it on this platform.
class NativeAdsDelegate {
public:
    virtual ~NativeAdsDelegate() = default;
    virtual void nativeAdReady() {}
};

class NativeAds {
public:
    // Only reports true; the load itself happens on show.
    static bool load(int heightType, float height, NativeAdsDelegate* delegate);
    static void show(const engine::Vec2& position);
    // true hides the ad, false shows it again.
    static void hide(bool hidden);
    static void remove();
    static bool isReady() { return true; }
    static bool isHidden() { return false; }
    static float getWidth() { return 0.f; }
    static float getHeight() { return 0.f; }
};

}  // namespace VeskoLibrary
