// Safe-area margins for unusually tall or wide screens.
#include "engine/scene/Director.h"
#include "services/CommonUtils.h"

namespace VeskoLibrary {

namespace {

constexpr double kWideRatio = 1.8;
constexpr double kTallRatio = 0.55;
constexpr float kMarginPixels = 90.f;

}  // namespace

bool CommonUtils::isFullScreen() {
    const engine::Size& frame = engine::Director::getInstance()->getFrameSize();
    if (frame.width <= 0.f || frame.height <= 0.f) {
        return false;
    }
    const double ratio = static_cast<double>(frame.width) / static_cast<double>(frame.height);
    return ratio > kWideRatio || ratio < kTallRatio;
}

// The false result for an empty frame also protects the division by the frame width below.
float CommonUtils::fullScreenMarginTop() {
    if (!isFullScreen()) {
        return 0.f;
    }
    const engine::Director* director = engine::Director::getInstance();
    // With a design width of 640, a frame width of 1125 and scale 1, the margin is 640 / 1125 * 90
    // = 51.2 design units.
    const float scale = director->getContentScaleFactor() > 0.f ? director->getContentScaleFactor() : 1.f;
    // Design units per device pixel, across the width.
    return director->getWinSize().width / director->getFrameSize().width * kMarginPixels / scale;
}

float CommonUtils::fullScreenMarginTopCompact() { return fullScreenMarginTop(); }

float CommonUtils::fullScreenMarginBottom() { return 0.f; }

}  // namespace VeskoLibrary
