// The level-start window: its layout with and without a special prop, the
// prop choice switching the start buttons, and a start with the prop after
// its video.
#include "level/LevelFlowFixture.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "ui/StartLayer.h"

namespace level_test {
namespace {

// Checks the window that starts a level, from its layout to the game scene it leads to. Each test
// that opens a window first plays level 0 from a small map, whose Props property decides whether a
// special prop is offered, and then creates a StartLayer for the same level. The layout runs as a
// parameterised test over the cases of this struct. The later tests press the buttons through
// their handlers and look at the scene that is running afterwards.
struct LayoutCase {
    const char* name;
    const char* targets;
    const char* prop;
    float captionY;
    std::vector<float> itemX;  // target pictures, in the box's space
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. A failing case is then printed by its name instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// LevelFlowTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class StartLayout : public LevelFlowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StartLayout, CaptionsBoxesAndTargets) {
    const LayoutCase& c = GetParam();
    board_test::LevelMap map = smallLevel(c.targets);
    // An empty string stands for no prop and leaves the property unset here.
    if (*c.prop != '\0') map.properties["Props"] = c.prop;
    ASSERT_NE(play(0, map), nullptr);
    StartLayer* start = StartLayer::create(0);
    ASSERT_NE(start, nullptr);
    scene->addChild(start);

    EXPECT_EQ(start->targetsCaption()->getPositionY(), c.captionY);
    // The box hangs 201 below its caption: 1810 gives 1609, and 2010 gives 1809.
    EXPECT_EQ(start->targetsBox()->getPositionY(), c.captionY - 201.f);
    // Stops here on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(start->targetItems().size(), c.itemX.size());
    for (std::size_t i = 0; i < c.itemX.size(); ++i) {
        EXPECT_FLOAT_EQ(start->targetItems()[i]->getPositionX(), c.itemX[i]) << "target " << i;
        EXPECT_FLOAT_EQ(start->targetItems()[i]->getPositionY(), 150.f);
    }
    const bool withProp = *c.prop != '\0';
    // Without a prop these parts are not created at all, so their getters return null and callers
    // have to check.
    EXPECT_EQ(start->propsBox() != nullptr, withProp);
    EXPECT_EQ(start->checkMark() != nullptr, withProp);
    EXPECT_EQ(start->propsStartButton() != nullptr, withProp);
    EXPECT_TRUE(start->normalStartButton()->isVisible());
    const auto names = start->handlerNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "selectPropsBtnTouchUpInside"), withProp ? 1 : 0);
}

// With a prop the caption stands 200 higher. The pictures are 170 apart around x 480: a single one
// stands at 480, three at 310, 480 and 650.
INSTANTIATE_TEST_SUITE_P(
    Start, StartLayout,
    ::testing::Values(LayoutCase{"OneTargetNoProp", "FishRed:10", "", 1810.f, {480.f}},
                      LayoutCase{"ThreeTargetsWithProp", "FishRed:10,FishGreen:5,FishBlue:3", "Hammer", 2010.f,
                                 {310.f, 480.f, 650.f}}));

TEST_F(LevelFlowTest, ThePropBoxSwitchesBetweenTheTwoStartButtons) {
    board_test::LevelMap map = smallLevel();
    map.properties["Props"] = "Hammer";
    ASSERT_NE(play(0, map), nullptr);
    StartLayer* start = StartLayer::create(0);
    ASSERT_NE(start, nullptr);
    scene->addChild(start);
    ASSERT_EQ(start->levelProp(), static_cast<int>(PropsType::Hammer));
    ASSERT_FALSE(start->propsStartButton()->isVisible());
    EXPECT_FALSE(start->invokeHandler("propsStartBtnTouchUpInside"));  // hidden until the prop is chosen

    // The first tap chooses the prop and the second gives it up again. The box keeps the choice in
    // its tag, and exactly one start button shows after each tap.
    for (int tap = 1; tap <= 2; ++tap) {
        ASSERT_TRUE(start->invokeHandler("selectPropsBtnTouchUpInside"));
        const bool chosen = tap % 2 == 1;
        EXPECT_EQ(start->propsBox()->getTag(), chosen ? 1 : 0) << "tap " << tap;
        EXPECT_EQ(start->propsStartButton()->isVisible(), chosen) << "tap " << tap;
        EXPECT_EQ(start->normalStartButton()->isVisible(), !chosen) << "tap " << tap;
    }
    // Only the two taps on the box click; the refused press of the hidden button adds none.
    EXPECT_EQ(count(sounds(), "click"), 2);
}

TEST_F(LevelFlowTest, AStartWithThePropAfterItsVideoBuildsTheLevelWithItsSpecialProp) {
    board_test::LevelMap map = smallLevel();
    map.properties["Props"] = "Hammer";
    ASSERT_NE(play(0, map), nullptr);
    StartLayer* start = StartLayer::create(0);
    ASSERT_NE(start, nullptr);
    scene->addChild(start);
    frames(1);
    ASSERT_TRUE(start->invokeHandler("selectPropsBtnTouchUpInside"));
    // This only starts the video. The level must not begin until the reward arrives.
    ASSERT_TRUE(start->invokeHandler("propsStartBtnTouchUpInside"));
    ASSERT_TRUE(bridge().isVideoPlaying());
    // A reward for another dialog's video does not start the level.
    start->onCompleted(0, 3);
    frames(2);
    // The old scene still runs after two frames, so the foreign reward was ignored rather than
    // delayed.
    ASSERT_EQ(director()->getRunningScene(), scene);

    ASSERT_TRUE(bridge().finishShownVideo());
    frames(2);
    auto* next = dynamic_cast<GameScene*>(director()->getRunningScene());
    ASSERT_NE(next, nullptr);
    // The start builds a new scene, although the level is the same one that was being played.
    EXPECT_NE(next, scene);
    EXPECT_TRUE(next->props.withLevelProp);
    EXPECT_EQ(next->props.levelProp, PropsType::Hammer);
    EXPECT_EQ(next->board.level, 0);
}

TEST_F(LevelFlowTest, TheNormalStartBuildsTheLevelWithoutItsProp) {
    board_test::LevelMap map = smallLevel();
    map.properties["Props"] = "Hammer";
    ASSERT_NE(play(0, map), nullptr);
    StartLayer* start = StartLayer::create(0);
    ASSERT_NE(start, nullptr);
    scene->addChild(start);
    frames(1);
    EXPECT_EQ(AssistantUtils::lastPlayLevel(), 0);
    ASSERT_TRUE(start->invokeHandler("normalStartBtnTouchUpInside"));
    frames(2);
    auto* next = dynamic_cast<GameScene*>(director()->getRunningScene());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, scene);
    // The map still names the Hammer, but only a start through the prop button hands it to the
    // level.
    EXPECT_EQ(next->props.levelProp, PropsType::None);
}

TEST_F(LevelFlowTest, NoStartWindowForALevelWithoutAFile) {
    ASSERT_NE(play(), nullptr);
    // A level 100 past the last one gives null instead of an empty window, so callers have to
    // check the result.
    EXPECT_EQ(StartLayer::create(AssistantUtils::getMaxLevel() + 100), nullptr);
}

}  // namespace
}  // namespace level_test
