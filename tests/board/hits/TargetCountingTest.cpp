// Counting pieces that leave the board towards the level's targets: the count
// does not wait for the flying icon, goes past what is required, weighs fish
// by their multiplier and skips sad clears and an ended level; the icon's
// count and completion mark follow when the flight lands.
#include "board/hits/HitsFixture.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"

using namespace board_test;

namespace {

void runFrames(int n) {
    for (int i = 0; i < n; ++i) engine::Director::getInstance()->step(1.f / 60.f);
}

}  // namespace

TEST_F(HitsTest, TargetsCountPastTheirRequirementAndTheIconFollows) {
    ASSERT_NE(start(levelMap({"Numismatics Numismatics Numismatics FishRed"}, "Numismatics:2")), nullptr);
    // A stand-in for the target panel: the icon with its count and mark.
    TargetAndRealized& target = scene->flow.targets[Numismatics];
    engine::Sprite* icon = engine::Sprite::create();
    icon->setPosition(900.f, 2000.f);
    scene->addChild(icon);
    target.icon = icon;
    target.countLabel = engine::Label::create();
    target.countLabel->setString("2");
    icon->addChild(target.countLabel);
    target.finishedMark = engine::Sprite::create();
    target.finishedMark->setVisible(false);
    icon->addChild(target.finishedMark);
    const std::size_t sceneChildren = scene->getChildrenCount();

    hit(0, 0, true);
    EXPECT_EQ(target.realized, 1) << "counted at once";
    EXPECT_EQ(target.countLabel->getString(), "2") << "the display waits for the icon";
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren + 1) << "a flying icon";
    runFrames(120);
    EXPECT_EQ(target.countLabel->getString(), "1");
    EXPECT_FALSE(target.finishedMark->isVisible());
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren);

    hit(0, 1, true);
    hit(0, 2, true);
    EXPECT_EQ(target.realized, 3);
    runFrames(120);
    EXPECT_FALSE(target.countLabel->isVisible());
    EXPECT_TRUE(target.finishedMark->isVisible());
    EXPECT_FLOAT_EQ(target.finishedMark->getScale(), 1.f);
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren) << "every flying icon is removed";
}

TEST_F(HitsTest, IconsFlyToTheTargetRowWhenThePanelHasNoIcon) {
    ASSERT_NE(start(levelMap({"Numismatics FishRed"}, "Numismatics:1")), nullptr);
    TargetAndRealized& target = scene->flow.targets[Numismatics];
    target.icon = nullptr;
    target.countLabel = nullptr;
    target.finishedMark = nullptr;
    const std::size_t sceneChildren = scene->getChildrenCount();
    hit(0, 0, true);
    EXPECT_EQ(scene->flow.targets[Numismatics].realized, 1);
    runFrames(120);
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren);
}

TEST_F(HitsTest, ClearedFishCountByMultiplierExceptSadClearsAndAfterTheLevelEnded) {
    ASSERT_NE(start(levelMap({"FishRed FishRed SadFish+FishRed FishGreen FishRed"}, "FishRed:2")), nullptr);
    block(0, 0).element->setMultiple(2);
    runPass({at(0, 0), at(0, 1), at(0, 2)});
    EXPECT_EQ(scene->flow.targets[FishRed].realized, 4) << "3 for the boosted fish, 1 for the plain one, none for the sad";

    scene->flow.levelEnded = true;
    runPass({at(0, 4)});
    EXPECT_EQ(scene->flow.targets[FishRed].realized, 4);
    runUntilRest();
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}
