/*
 * Tests how CommonUtils decides that a screen counts as full screen, and the margins that follow
 * from it. Both depend on the frame size, design size and content scale held by the shared
 * Director, so screen() sets all three before each check.
 */
#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "services/CommonUtils.h"

using VeskoLibrary::CommonUtils;

namespace {

class ScreenMargin : public ::testing::Test {
protected:
    // The Director outlives the test, so sizes left in it would reach later tests.
    void TearDown() override { engine::Director::getInstance()->reset(); }

    // A device screen of the given pixel size showing the game's 1080 x 2338
    // design with the fixed-height policy.
    static void screen(float width, float height, float contentScale = 1.f) {
        engine::Director* director = engine::Director::getInstance();
        director->setFrameSize(width, height);
        director->setDesignResolutionSize(1080.f, 2338.f, engine::ResolutionPolicy::FIXED_HEIGHT);
        director->setContentScaleFactor(contentScale);
    }
};

}  // namespace

TEST_F(ScreenMargin, FullScreenByAspectRatio) {
    struct Case {
        float width, height;
        bool fullScreen;
    };
    // Full screen means a width below 0.55 or above 1.8 times the height, with both limits
    // excluded: 1099 / 2000 = 0.5495 counts, 1100 / 2000 does not. A frame of 0 x 0 has no ratio
    // and must give false.
    const Case cases[] = {
        {1080.f, 2347.826f, true},  // width 0.46 of the height
        {1080.f, 1920.f, false},    // 9 by 16
        {1100.f, 2000.f, false},    // exactly 0.55
        {1099.f, 2000.f, true},
        {2000.f, 1000.f, true},     // wide
        {1800.f, 1000.f, false},    // exactly 1.8
        {0.f, 0.f, false},
    };
    for (const Case& c : cases) {
        screen(c.width, c.height);
        EXPECT_EQ(CommonUtils::isFullScreen(), c.fullScreen) << c.width << " x " << c.height;
    }
}

TEST_F(ScreenMargin, TopMarginIsNinetyDevicePixelsInDesignUnits) {
    // With a fixed design height, one device pixel is 2338 / frame height units.
    struct Case {
        float width, height, contentScale;
    };
    for (const Case& c : {Case{1080.f, 2400.f, 1.f}, Case{720.f, 1600.f, 1.f}, Case{1440.f, 3200.f, 2.f}}) {
        screen(c.width, c.height, c.contentScale);
        // For 1080 x 2400 this is 2338 / 2400 * 90, about 87.7 units. For 1440 x 3200 the content
        // scale of 2 halves 65.8 to about 32.9.
        const float expected = 2338.f / c.height * 90.f / c.contentScale;
        EXPECT_NEAR(CommonUtils::fullScreenMarginTop(), expected, 1e-3f) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(CommonUtils::fullScreenMarginTopCompact(), CommonUtils::fullScreenMarginTop());
    }
    // 1080 / 1920 = 0.5625 lies between the limits, so this is no full screen and the margins are
    // exactly zero.
    screen(1080.f, 1920.f);
    EXPECT_EQ(CommonUtils::fullScreenMarginTop(), 0.f);
    EXPECT_EQ(CommonUtils::fullScreenMarginTopCompact(), 0.f);
    EXPECT_EQ(CommonUtils::fullScreenMarginBottom(), 0.f);
}
