// Rewarded videos: the listener interface, the listener holder and the calls.
#pragma once

#include <set>

namespace VeskoLibrary {

// An object that wants rewarded-video results. It is taken out of the listener
// set when it is destroyed, so a result never reaches a listener that is gone.
class VideoAdsDelegate {
public:
    VideoAdsDelegate() = default;
    VideoAdsDelegate(const VideoAdsDelegate&) = delete;
    VideoAdsDelegate& operator=(const VideoAdsDelegate&) = delete;
    virtual ~VideoAdsDelegate();

    // result 0 means the reward is granted; placement is the id given to VideoAds::show.
    virtual void onCompleted(int result, int placement) = 0;
    virtual void onReady() {}
};

// Holds the registered listeners (ordered by address, no duplicates) and the
// placement id of the video shown last. Created on first use.
class PellAdsVideoDelegate {
public:
    static PellAdsVideoDelegate* getInstance();
    static void destroyInstance();

    void addDelegate(VideoAdsDelegate* delegate);
    void removeDelegate(VideoAdsDelegate* delegate);
    bool hasDelegate(VideoAdsDelegate* delegate) const { return _delegates.count(delegate) != 0; }

    void setPlacement(int placement) { _placement = placement; }
    int getPlacement() const { return _placement; }

    // Delivers a finished video to every listener registered when the delivery
    // starts, in address order, as onCompleted(0, placement). A listener may add or
    // remove listeners while it is called: one added then waits for the next video,
    // one removed (or destroyed) before its turn is skipped. The argument is unused.
    void onCompleted(int result);

private:
    PellAdsVideoDelegate() = default;
    std::set<VideoAdsDelegate*> _delegates;
    int _placement = 0;
};

class VideoAds {
public:
    static void addDelegate(VideoAdsDelegate* delegate);
    static void removeDelegate(VideoAdsDelegate* delegate);
    static void load();
    // Ready only when the Java part answers exactly "1".
    static bool isReady();
    // Remembers the placement id for the listeners, then shows the video.
    static void show(int placement);
};

}  // namespace VeskoLibrary
