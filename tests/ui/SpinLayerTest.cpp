// The lucky wheel: the odds of its draw, the turns of the wheel and the angle it keeps, the busy back
// button, the counter display with its countdown, and the messages of the buttons.
#include <gtest/gtest.h>

#include <map>

#include "PlainSceneFixture.h"
#include "engine/platform/Seams.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "services/NumberTexts.h"
#include "ui/HongBaoLayers.h"
#include "ui/SpinLayer.h"
#include "ui/ScreenshotSupport.h"

namespace ui_test {
namespace {

// The chi-square test's limit at a one-in-a-thousand level, by degrees of freedom.
double chiSquareLimit(std::size_t degrees) {
    static const double limits[] = {0, 10.83, 13.82, 16.27};
    return limits[degrees];
}

TEST(SpinOdds, SectorCountsFitTheWeightsOfEachRow) {
    constexpr int kDraws = 20000;
    for (int pieces : {0, 4, 5, 19, 20, 59, 60, 89, 90, 98}) {
        SCOPED_TRACE("pieces " + std::to_string(pieces));
        const SpinLayer::Odds odds = SpinLayer::oddsFor(pieces);
        std::map<int, int> counts;
        // Every spin seeds its own generator from one value of the random device: a fixed run of values.
        for (uint32_t i = 1; i <= kDraws; ++i) ++counts[SpinLayer::drawSector(pieces, i * 2654435761u)];
        double total = 0;
        for (double w : odds.weights) total += w;
        double chi = 0;
        int counted = 0;
        for (std::size_t k = 0; k < odds.sectors.size(); ++k) {
            const double expected = kDraws * odds.weights[k] / total;
            const double seen = counts[odds.sectors[k]];
            chi += (seen - expected) * (seen - expected) / expected;
            counted += counts[odds.sectors[k]];
        }
        EXPECT_EQ(counted, kDraws) << "only the row's sectors are drawn";
        EXPECT_LT(chi, chiSquareLimit(odds.sectors.size() - 1));
        EXPECT_EQ(counts[0] + counts[1], 0);
        if (pieces <= 4) {
            EXPECT_EQ(counts[SpinLayer::kEnvelopeSector], 0);
        }
    }
    for (int pieces : {99, 150})
        for (uint32_t i = 1; i <= 200; ++i) EXPECT_EQ(SpinLayer::drawSector(pieces, i * 7919u), SpinLayer::kEnvelopeSector);
}

class SpinLayerTest : public PlainSceneTest {
protected:
    void SetUp() override {
        PlainSceneTest::SetUp();
        engine::seams::setWallClock([this] { return now; });
    }
    void TearDown() override {
        engine::seams::setWallClock({});
        engine::seams::setRandomDevice({});
        PlainSceneTest::TearDown();
    }
    SpinLayer* open() {
        SpinLayer* spin = SpinLayer::create();
        EXPECT_NE(spin, nullptr);
        scene->addChild(spin);
        frames(2);
        return spin;
    }
    // A random-device value whose draw with these pieces is the sector.
    static uint32_t valueDrawing(int pieces, int sector) {
        for (uint32_t v = 1;; ++v)
            if (SpinLayer::drawSector(pieces, v) == sector) return v;
    }
    // A watched video of the wheel's placement.
    static void watched(SpinLayer* spin) { spin->onCompleted(0, SpinLayer::kPlacement); }

    int64_t now = 1767225600 + 600;  // ten minutes into a two-hour window
};

TEST_F(SpinLayerTest, TheWheelTurnsToItsSectorAndKeepsTheAngleBetweenSpins) {
    AssistantUtils::addSpinDebris(99);
    SpinLayer* spin = open();
    watched(spin);
    EXPECT_TRUE(spin->busy);
    frames(10);
    EXPECT_TRUE(spin->invokeHandler("closeBtnTouchUpInside"));
    frames(1);
    EXPECT_EQ(PopupLayer::topDialog(scene), spin) << "the back button does nothing while the wheel turns";
    EXPECT_EQ(spin->getParent(), scene);

    // 3960 - 180 - 0 = 3780 degrees over 5.25 s, then the highlight's 0.2 s.
    frames(60 * 6);
    EXPECT_FALSE(spin->busy);
    EXPECT_FLOAT_EQ(spin->wheel()->getRotation(), 3780.f);
    EXPECT_FLOAT_EQ(spin->wheelAngle(), 180.f);
    PopupLayer* envelope = PopupLayer::topDialog(scene);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->dialogClassName(), "PassHongBaoOpenLayer");
    envelope->removeFromParent();

    // Now sector 5: 3960 - 300 - 180 = 3480 degrees over 4.833 s.
    AssistantUtils::addSpinDebris(-AssistantUtils::getSpinDebris());
    const uint32_t value = valueDrawing(0, 5);
    engine::seams::setRandomDevice([value] { return value; });
    watched(spin);
    frames(288);  // 4.8 s: the last tenth of a degree is still to go
    EXPECT_LT(spin->wheel()->getRotation(), 3780.f + 3480.f - 0.05f);
    EXPECT_GT(spin->wheel()->getRotation(), 3780.f + 3480.f - 1.f);
    frames(2);  // 4.833 s: the turn is done, the highlight fades in
    EXPECT_NEAR(spin->wheel()->getRotation(), 3780.f + 3480.f, 0.01f);
    EXPECT_TRUE(spin->busy);
    frames(30);
    EXPECT_FLOAT_EQ(spin->wheel()->getRotation(), 3780.f + 3480.f);
    EXPECT_FLOAT_EQ(spin->wheelAngle(), 60.f);
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 5);
    frames(60);  // the piece flies to the phone
    EXPECT_EQ(spin->progressLabel()->getString(), "5/100");
    EXPECT_FLOAT_EQ(spin->progressBar()->getPercentage(), 5.f);
    EXPECT_EQ(AssistantUtils::canSpinNum(), 18);
}

TEST_F(SpinLayerTest, TheCounterShowsTheWaitWhenNoSpinIsLeftAndSpinsAgainWhenTheWindowTurns) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(AssistantUtils::addOneSpin());
    SpinLayer* spin = open();
    EXPECT_EQ(spin->infoLabel()->getString(), localized("SpinLaterTips"));
    EXPECT_TRUE(spin->waitLabel()->isVisible());
    EXPECT_EQ(spin->waitLabel()->getString(), "01:50:00");
    now += 5;
    frames(61);
    EXPECT_EQ(spin->waitLabel()->getString(), "01:49:55");

    EXPECT_TRUE(spin->invokeHandler("getBtnTouchUpInside"));
    frames(1);
    EXPECT_EQ(toast(), localized("SpinFull"));
    EXPECT_EQ(clicks(), 1);

    now += 6600;  // the next window has started
    frames(61);
    EXPECT_FALSE(spin->waitLabel()->isVisible());
    EXPECT_EQ(spin->infoLabel()->getString(), number_texts::withNumber("SpinIntro", 20));
    EXPECT_FALSE(spin->waitLabel()->isScheduled(SpinLayer::kTimeScheduleKey));
}

TEST_F(SpinLayerTest, TheNeedlePointsUpAtTheSectorWhereTheWheelStopsAndLightsUp) {
    SpinLayer* spin = open();
    const engine::Size size = director()->getWinSize();
    const auto draw = [&] {
        engine::Canvas canvas(int(size.width), int(size.height));
        engine::Renderer(canvas).clearAndRender(scene, engine::Color4B(0, 0, 0, 255));
        return canvas;
    };
    // The points of the screen (from its lower left) that a node changes: the
    // screen drawn with it and without it.
    const auto drawnBy = [&](engine::Node* node) {
        const engine::Canvas with = draw();
        node->setVisible(false);
        const engine::Canvas without = draw();
        node->setVisible(true);
        std::vector<engine::Vec2> points;
        for (int y = 0; y < with.height(); ++y) {
            const uint8_t* a = with.row(y);
            const uint8_t* b = without.row(y);
            for (int x = 0; x < with.width(); ++x)
                if (!std::equal(a + 4 * x, a + 4 * x + 4, b + 4 * x))
                    points.emplace_back(float(x), float(with.height() - 1 - y));
        }
        return points;
    };
    const engine::Vec2 centre = spin->wheel()->getParent()->convertToWorldSpace(spin->wheel()->getPosition());

    float above = 0.f, below = 0.f;
    engine::Vec2 tip;
    for (const engine::Vec2& point : drawnBy(spin->pointer())) {
        if (point.y - centre.y > above) {
            above = point.y - centre.y;
            tip = point;
        }
        below = std::max(below, centre.y - point.y);
    }
    // The tip stands straight above the centre, well beyond the hub below it.
    EXPECT_GT(above, 60.f);
    EXPECT_GT(above, 1.8f * below) << "above " << above << ", below " << below;
    EXPECT_NEAR(tip.x, centre.x, 3.f);

    // The light that marks the prize after a spin lies on the top sector too.
    spin->highlight()->setOpacity(255);
    const std::vector<engine::Vec2> light = drawnBy(spin->highlight());
    ASSERT_FALSE(light.empty());
    engine::Vec2 middle;
    for (const engine::Vec2& point : light) middle += point / float(light.size());
    EXPECT_GT(middle.y - centre.y, 100.f);
    EXPECT_NEAR(middle.x, centre.x, 3.f);
}

TEST_F(SpinLayerTest, AfterASpinThePrizeItPaidStandsAtTheTopUnderTheNeedle) {
    AssistantUtils::addSpinDebris(2);
    SpinLayer* spin = open();
    const uint32_t value = valueDrawing(2, 2);  // one piece
    engine::seams::setRandomDevice([value] { return value; });
    watched(spin);
    frames(60 * 7);
    ASSERT_FALSE(spin->busy);
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 3);
    // The sector label that stands highest on the screen names the prize.
    const engine::Label* top = nullptr;
    float highest = -1e9f;
    for (engine::Node* child : spin->wheel()->getChildren()) {
        const auto* label = dynamic_cast<const engine::Label*>(child);
        if (label == nullptr) continue;
        const engine::Size size = label->getContentSize();
        const float y = label->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)).y;
        if (y > highest) {
            highest = y;
            top = label;
        }
    }
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getString(), localized("SpinItem_2"));
    // The README's picture of the wheel after a spin.
    screenshot_support::shoot(scene, director()->getWinSize(), "spin");
}

TEST_F(SpinLayerTest, TheSpinButtonsIconAndLabelAreCentredOnItsFace) {
    SpinLayer* spin = open();
    engine::Button* button = spin->spinButton();
    const engine::Size size = button->getContentSize();
    EXPECT_EQ(size.width, 700.f);
    EXPECT_EQ(size.height, 172.f);
    float left = size.width, right = 0.f;
    int parts = 0;
    for (engine::Node* child : button->getChildren()) {
        const bool icon = dynamic_cast<engine::Sprite*>(child) != nullptr;
        const bool label = dynamic_cast<engine::Label*>(child) != nullptr;
        if (!icon && !label) continue;
        ++parts;
        const engine::Rect box = child->getBoundingBox();
        left = std::min(left, box.getMinX());
        right = std::max(right, box.getMaxX());
        EXPECT_NEAR(child->getPositionY(), size.height / 2, 0.5f);
    }
    ASSERT_EQ(parts, 2) << "the video icon and the label";
    EXPECT_NEAR((left + right) / 2, size.width / 2, 1.f);
}

TEST_F(SpinLayerTest, TheExchangeButtonsAlwaysSayThereAreNotEnoughPieces) {
    AssistantUtils::addSpinDebris(99);
    SpinLayer* spin = open();
    ASSERT_EQ(spin->handlerButtonCount("exchangeBtnTouchUpInside"), 2u);
    for (std::size_t button = 0; button < 2; ++button) {
        EXPECT_TRUE(spin->invokeHandler("exchangeBtnTouchUpInside", button));
        frames(1);
        EXPECT_EQ(toast(), localized("SpinLackOf"));
        frames(150);  // the toast has gone and the buttons can be tapped again
    }
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 99);
}

}  // namespace
}  // namespace ui_test
