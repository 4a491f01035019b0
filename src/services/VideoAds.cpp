#include "services/VideoAds.h"

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

namespace {
PellAdsVideoDelegate* g_videoHolder = nullptr;
}

VideoAdsDelegate::~VideoAdsDelegate() {
    if (g_videoHolder) g_videoHolder->removeDelegate(this);
}

PellAdsVideoDelegate* PellAdsVideoDelegate::getInstance() {
    if (!g_videoHolder) g_videoHolder = new PellAdsVideoDelegate();
    return g_videoHolder;
}

void PellAdsVideoDelegate::destroyInstance() {
    delete g_videoHolder;
    g_videoHolder = nullptr;
}

void PellAdsVideoDelegate::addDelegate(VideoAdsDelegate* delegate) {
    if (delegate) _delegates.insert(delegate);
}

void PellAdsVideoDelegate::removeDelegate(VideoAdsDelegate* delegate) { _delegates.erase(delegate); }

void PellAdsVideoDelegate::onCompleted(int /*result*/) {
    // Work on a copy so that listeners may change the set while being called; a
    // listener taken out meanwhile is skipped, since it may already be destroyed.
    const std::set<VideoAdsDelegate*> snapshot = _delegates;
    const int placement = _placement;
    for (VideoAdsDelegate* delegate : snapshot) {
        if (g_videoHolder != this) return;  // the holder itself went away during delivery
        if (_delegates.count(delegate) != 0) delegate->onCompleted(0, placement);
    }
}

void VideoAds::addDelegate(VideoAdsDelegate* delegate) { PellAdsVideoDelegate::getInstance()->addDelegate(delegate); }

void VideoAds::removeDelegate(VideoAdsDelegate* delegate) {
    PellAdsVideoDelegate::getInstance()->removeDelegate(delegate);
}

void VideoAds::load() { PlatformBridge::callVoid("videoLoad", "()V"); }

bool VideoAds::isReady() { return PlatformBridge::callText("videoIsReady", "()Ljava/lang/String;") == "1"; }

void VideoAds::show(int placement) {
    PellAdsVideoDelegate::getInstance()->setPlacement(placement);
    PlatformBridge::callVoid("videoShow", "()V");
}

}  // namespace VeskoLibrary
