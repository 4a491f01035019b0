// The slider switch: its geometry, a tap that slides the thumb to the other end
// in 0.2 s with one value-changed, drags that settle by where the finger is
// released, and the disabled look.
#include "ui/ScreensFixture.h"

#include "engine/nodes/LayerColor.h"
#include "ui/PellControlSwitch.h"

namespace level_test {
namespace {

engine::Node* part(float width, float height) {
    engine::Node* node = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), width, height);
    return node;
}

class SwitchTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // 140 x 90 with a 70 x 70 thumb, centred at (500, 500): x 430 .. 570.
        control = PellControlSwitch::create(part(140.f, 90.f), part(120.f, 80.f), part(70.f, 70.f));
        ASSERT_NE(control, nullptr);
        control->setPosition(500.f, 500.f);
        control->addTargetWithActionForControlEvents([this](engine::Ref*, engine::Control::EventType) { ++changes; },
                                                     engine::Control::VALUE_CHANGED);
        scene->addChild(control, 1000);
        frames(1);
    }
    PellControlSwitchNode* node() const { return control->getSwitchNode(); }
    float thumbX() const { return node()->getThumb()->getPositionX(); }

    PellControlSwitch* control = nullptr;
    int changes = 0;
};

TEST_F(SwitchTest, TheThumbRunsBetweenEndsSetByTheLargerBackground) {
    EXPECT_EQ(control->getContentSize(), engine::Size(140.f, 90.f));
    EXPECT_EQ(node()->getContentSize(), engine::Size(140.f, 90.f));
    // Margin 90 - 70 = 20: the thumb stops 10 inside either end.
    EXPECT_FLOAT_EQ(node()->getOnX(), 25.f);
    EXPECT_FLOAT_EQ(node()->getOffX(), -25.f);
    EXPECT_TRUE(control->isOn());
    EXPECT_FLOAT_EQ(thumbX(), 25.f);
    EXPECT_TRUE(node()->getOnBackground()->isVisible());
    EXPECT_FALSE(node()->getOffBackground()->isVisible());
    // Past an end the thumb stops there.
    node()->setSliderXPosition(-80.f);
    EXPECT_FLOAT_EQ(thumbX(), -25.f);
    EXPECT_TRUE(node()->getOffBackground()->isVisible());
    control->setOn(true);
    EXPECT_EQ(changes, 1);
}

TEST_F(SwitchTest, ATapOnAnOnSwitchSlidesItOffIn0_2sWithOneChange) {
    tapAt(engine::Vec2(540.f, 500.f));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(changes, 1);
    frames(6);  // half way: the look of the end it moves towards
    EXPECT_LT(thumbX(), 25.f);
    EXPECT_GT(thumbX(), -25.f);
    EXPECT_TRUE(node()->getOffBackground()->isVisible());
    EXPECT_FALSE(node()->getOnBackground()->isVisible());
    frames(6);
    EXPECT_FLOAT_EQ(thumbX(), -25.f);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(node()->getNumberOfRunningActions(), 0u);
}

TEST_F(SwitchTest, ADragSettlesByWhereItIsReleased) {
    struct Case {
        bool from;
        float releaseX;  // on the screen; the middle of the switch is 500
        bool on;
    } cases[] = {{false, 500.f, true}, {false, 499.f, false}, {true, 499.f, false}, {true, 500.f, true},
                 {false, 700.f, true}, {true, 300.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.releaseX);
        control->setOn(c.from);
        changes = 0;
        drag(engine::Vec2(480.f, 500.f), engine::Vec2(c.releaseX, 510.f));
        EXPECT_EQ(control->isOn(), c.on);
        EXPECT_EQ(changes, 1);
        frames(12);
        EXPECT_FLOAT_EQ(thumbX(), c.on ? 25.f : -25.f);
    }
    // While the finger drags, the thumb follows it.
    control->setOn(false);
    press(engine::Vec2(470.f, 500.f));  // 5 right of the thumb's centre
    moveTo(engine::Vec2(485.f, 500.f));
    EXPECT_FLOAT_EQ(thumbX(), -10.f);
    release(engine::Vec2(485.f, 500.f));
}

TEST_F(SwitchTest, ADisabledSwitchIgnoresTouchesAndIsHalfSeeThrough) {
    control->setEnabled(false);
    EXPECT_EQ(node()->getOpacity(), 128);
    EXPECT_EQ(node()->getThumb()->getDisplayedOpacity(), 128);
    tapAt(engine::Vec2(500.f, 500.f));
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(changes, 0);
    control->setEnabled(true);
    EXPECT_EQ(node()->getOpacity(), 255);
    tapAt(engine::Vec2(610.f, 500.f));  // outside
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace level_test
