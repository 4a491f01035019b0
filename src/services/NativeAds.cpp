/*
 * Turns native-ad requests into Java helper calls without arguments; the position, height and
 * listener are not passed on, and hiding and showing again are separate Java methods.
 */
#include "services/NativeAds.h"

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

bool NativeAds::load(int /*heightType*/, float /*height*/, NativeAdsDelegate* /*delegate*/) { return true; }

void NativeAds::show(const engine::Vec2& /*position*/) { PlatformBridge::callVoid("nativeLoad", "()V"); }

void NativeAds::hide(bool hidden) { PlatformBridge::callVoid(hidden ? "nativeHide" : "nativeShow", "()V"); }

void NativeAds::remove() { PlatformBridge::callVoid("nativeRemove", "()V"); }

}  // namespace VeskoLibrary
