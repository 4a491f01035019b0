// The lucky wheel in the whole app, driven as the simulator's commands drive it: the counter shows the
// wait once the window's spins are used up, and the spins again when the clock passes into the next
// window; a press and a watched video then turn the wheel.
#include "AppFixture.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"
#include "level/LevelTexts.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/SpinLayer.h"

namespace app_test {
namespace {

TEST_F(AppTest, TheWheelsCounterWaitsForTheNextWindowAndThenSpinsAgain) {
    ASSERT_TRUE(app->launch());
    ASSERT_TRUE(app->runUntilIdle());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(AssistantUtils::addOneSpin());
    SpinLayer* spin = SpinLayer::create();
    director()->getRunningScene()->addChild(spin);
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_EQ(spin->infoLabel()->getString(), VeskoLibrary::LocalLanguage::localizedString("SpinLaterTips"));
    ASSERT_TRUE(spin->waitLabel()->isVisible());
    EXPECT_EQ(app->press("getBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_FALSE(app->finishVideo(0)) << "no spin left: no video is offered";

    app->advanceClock(AssistantUtils::getCanSpinWaitTime() + 1);
    app->runFrames(61);
    EXPECT_FALSE(spin->waitLabel()->isVisible());
    EXPECT_EQ(spin->infoLabel()->getString(), level_texts::withNumber("SpinIntro", 20));

    ASSERT_TRUE(app->runUntilIdle());  // the message has gone
    EXPECT_EQ(app->press("getBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->finishVideo(0));
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_FALSE(spin->busy);
    EXPECT_GT(spin->wheel()->getRotation(), 3000.f);
    EXPECT_EQ(AssistantUtils::canSpinNum(), 19);
}

}  // namespace
}  // namespace app_test
