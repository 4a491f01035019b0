// The ends of a level: a pass stores progress and opens the next start panel
// (or hands over to the menu after the last level); running out of moves
// offers a revive when a video is ready; the moves label warns at five moves.
#include "level/LevelFlowFixture.h"

#include "app/MenuScene.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "ui/ReviveLayer.h"
#include "ui/StartLayer.h"

namespace level_test {
namespace {

TEST_F(LevelFlowTest, APassOfTheNewestLevelIsRecordedAndAReplayRecordsNothing) {
    sandbox->install(2, smallLevel());
    ASSERT_NE(play(0), nullptr);
    ASSERT_EQ(AssistantUtils::getNowLevel(), 0);
    scene->gamePass();
    EXPECT_EQ(AssistantUtils::getNowLevel(), 1);
    EXPECT_EQ(count(sounds(), "pass"), 1);
    // Without the red-envelope feature the next level's start panel opens at once.
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    ASSERT_NE(top<StartLayer>(), nullptr);
    EXPECT_EQ(top<StartLayer>()->level(), 1);

    // Level 0 again, now that level 1 is open.
    director()->reset();
    ASSERT_NE(play(0), nullptr);
    scene->gamePass();
    EXPECT_EQ(AssistantUtils::getNowLevel(), 1);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
}

TEST_F(LevelFlowTest, PassingTheLastLevelHandsOverToTheMenu) {
    const int last = AssistantUtils::getMaxLevel() - 1;
    ASSERT_NE(play(last), nullptr);
    scene->gamePass();
    EXPECT_TRUE(dialogs().empty());
    frames(1);
    EXPECT_NE(dynamic_cast<MenuScene*>(director()->getRunningScene()), nullptr);
}

TEST_F(LevelFlowTest, TheMovesLabelBlinksFromFiveMovesAndWarnsOnce) {
    ASSERT_NE(play(), nullptr);
    engine::Label* label = scene->hud.movesLabel;
    ASSERT_NE(label, nullptr);
    scene->flow.steps = 6;
    scene->changeGameSteps(0);
    EXPECT_EQ(label->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(count(sounds(), "stepless"), 0);

    scene->changeGameSteps(-1);  // 6 -> 5
    EXPECT_EQ(label->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(count(sounds(), "stepless"), 1);
    frames(10);
    EXPECT_LT(label->getOpacity(), 255);

    scene->changeGameSteps(-5);  // 5 -> 0: still the same blink, no second warning
    scene->changeGameSteps(5);   // a revive at 0 moves: 5 is still low
    EXPECT_EQ(label->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(count(sounds(), "stepless"), 0);

    scene->changeGameSteps(2);  // above 5: the blinking ends
    EXPECT_EQ(label->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(count(sounds(), "stepless"), 0);
}

TEST_F(LevelFlowTest, OutOfMovesWithAVideoReadyOffersTheRevive) {
    ASSERT_NE(play(), nullptr);
    ASSERT_TRUE(bridge().isVideoReady());
    scene->flow.steps = 0;
    scene->showOver();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"ReviveLayer"});
    EXPECT_EQ(sounds(), std::vector<std::string>{"over"});
}

TEST_F(LevelFlowTest, OutOfMovesWithoutAVideoOpensTheStartPanelAndAsksForAVideo) {
    bridge().setVideoFill(false);
    ASSERT_NE(play(), nullptr);
    ASSERT_FALSE(bridge().isVideoReady());
    bridge().clearCalls();
    scene->flow.steps = 0;
    scene->showOver();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    EXPECT_EQ(top<StartLayer>()->level(), 0);
    EXPECT_EQ(count(sounds(), "fail"), 1);
    EXPECT_GE(bridge().callCount("videoLoad"), 1);
}

TEST_F(LevelFlowTest, ARewardedReviveAddsFiveMovesAndHandsTheMoveBackAtOnce) {
    ASSERT_NE(play(), nullptr);
    scene->flow.steps = 0;
    scene->move.busy = true;  // the move that used the last step is resolved
    scene->showOver();
    auto* revive = top<ReviveLayer>();
    ASSERT_NE(revive, nullptr);
    frames(1);
    ASSERT_TRUE(revive->invokeHandler("confirmBtnTouchUpInside"));
    EXPECT_TRUE(bridge().isVideoPlaying());
    sounds();
    bridge().clearCalls();
    const int cycles = scene->turn.clearOverCalls;
    ASSERT_TRUE(bridge().finishShownVideo());
    frames(1);

    EXPECT_EQ(scene->flow.steps, 5);
    EXPECT_FALSE(scene->move.busy);
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::None);
    EXPECT_EQ(scene->turn.clearOverCalls, cycles);
    EXPECT_TRUE(dialogs().empty());
    const auto played = sounds();
    EXPECT_EQ(count(played, "revive"), 1);
    EXPECT_EQ(count(played, "click"), 0);
    // The native ad goes before the dialog, and the next one is asked for.
    EXPECT_EQ(bridge().callCount("nativeRemove"), 1);
    EXPECT_GE(bridge().callCount("videoLoad"), 1);
}

TEST_F(LevelFlowTest, TheDeclineButtonShowsAfterThreeSecondsAndEndsTheLevel) {
    ASSERT_NE(play(), nullptr);
    scene->flow.steps = 0;
    scene->showOver();
    auto* revive = top<ReviveLayer>();
    ASSERT_NE(revive, nullptr);
    engine::Button* cancel = revive->cancelButton();
    const engine::Vec2 at = cancel->getParent()->convertToWorldSpace(cancel->getPosition());

    frames(170);  // not quite 3 s
    EXPECT_FALSE(cancel->isVisible());
    tap(at.x, at.y);
    EXPECT_FALSE(revive->invokeHandler("cancelBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"ReviveLayer"});

    frames(70);  // past 4 s: shown and faded in
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->getOpacity(), 255);
    sounds();
    tap(at.x, at.y);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    const auto played = sounds();
    EXPECT_EQ(count(played, "fail"), 1);
    EXPECT_EQ(count(played, "click"), 1);
}

TEST_F(LevelFlowTest, ALostLevelOpensItsStartPanelWithoutARevive) {
    ASSERT_NE(play(), nullptr);
    ASSERT_TRUE(bridge().isVideoReady());
    scene->gameOver();
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::OutOfMoves);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    EXPECT_EQ(sounds(), std::vector<std::string>{"fail"});
}

TEST_F(LevelFlowTest, AVideoRewardForAnotherPlacementChangesNothing) {
    ASSERT_NE(play(), nullptr);
    scene->flow.steps = 0;
    scene->showOver();
    auto* revive = top<ReviveLayer>();
    ASSERT_NE(revive, nullptr);
    frames(1);
    bridge().clearCalls();
    // A video shown for the props dialog ends while the revive is open.
    VeskoLibrary::VideoAds::show(3);
    bridge().clearCalls();
    ASSERT_TRUE(bridge().finishShownVideo());
    frames(1);
    EXPECT_EQ(scene->flow.steps, 0);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"ReviveLayer"});
    EXPECT_EQ(bridge().callCount("videoLoad"), 0);
}

TEST_F(LevelFlowTest, AVideoThatDidNotPayLeavesTheReviveOpen) {
    ASSERT_NE(play(), nullptr);
    scene->flow.steps = 0;
    scene->showOver();
    auto* revive = top<ReviveLayer>();
    ASSERT_NE(revive, nullptr);
    frames(1);
    for (int result : {3, 1}) {
        bridge().clearCalls();
        revive->onCompleted(result, ReviveLayer::kPlacement);
        const bool tips = scene->getChildByName(AssistantUtils::kMsgBoxName) != nullptr;
        EXPECT_EQ(tips, result == 3) << "result " << result;
        EXPECT_EQ(bridge().callCount("videoLoad"), 1) << "result " << result;
        EXPECT_EQ(scene->flow.steps, 0) << "result " << result;
        EXPECT_EQ(dialogs(), std::vector<std::string>{"ReviveLayer"}) << "result " << result;
        frames(200);  // the tips go after 3 s
    }
}

}  // namespace
}  // namespace level_test
