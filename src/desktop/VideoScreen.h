// The desktop runner's picture of a rewarded video while it plays: the screen
// dimmed, a video frame with "Advertisement" and the seconds left counting
// down, over everything else. It takes every touch, so taps during the video
// do nothing, and it goes when the video ends.
#pragma once

#include "engine/nodes/LayerColor.h"

namespace engine {
class Label;
}

namespace desktop {

class VideoScreen : public engine::LayerColor {
public:
    static constexpr const char* kName = "VideoScreen";

    // Shows the screen on the running scene whenever the desktop bridge plays a video.
    static void install();

    // A screen counting down from `seconds` (negative: no countdown).
    static VideoScreen* create(float seconds);
    using engine::LayerColor::init;
    bool init(float seconds);

    // The whole seconds still to wait, as shown; -1 without a countdown.
    int secondsShown() const { return _shown; }

private:
    void showSeconds(int seconds);

    engine::Label* _countdown = nullptr;
    float _left = -1.f;
    int _shown = -1;
};

}  // namespace desktop
