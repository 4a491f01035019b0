// The phone button of the head-up display: shown with the game spin on, on the right under the moves
// label, its phone sliding aside and back in a loop of eight seconds, and a tap opens the lucky wheel.
#include "level/LevelFlowFixture.h"

#include "player/AssistantUtils.h"

namespace level_test {
namespace {

TEST_F(LevelFlowTest, ThePhoneButtonShowsWithTheGameSpinAndOpensTheWheel) {
    for (const bool spinOn : {false, true}) {
        SCOPED_TRACE(spinOn ? "spin on" : "spin off");
        freshSandbox();
        AssistantUtils::setFullFunc(true);
        AssistantUtils::setGameSpinFunc(spinOn);
        ASSERT_NE(play(), nullptr);
        AssistantUtils::resetFeatureSwitches();
        declineFirstEnvelope();
        ASSERT_EQ(scene->hud.phoneButton != nullptr, spinOn);
        if (!spinOn) continue;
        EXPECT_GT(scene->hud.phoneButton->getPositionX(), scene->getContentSize().width / 2);
        EXPECT_FLOAT_EQ(scene->hud.phoneButton->getPositionY(), scene->hud.movesLabel->getPositionY() - 152.f);
        // The loop takes 8 s and starts over.
        EXPECT_EQ(scene->hud.phoneButton->getNumberOfRunningActions(), 1u);

        for (const bool ended : {true, false}) {
            scene->flow.levelEnded = ended;
            scene->spinBtnTouchUpInside(scene->hud.phoneButton, PopupLayer::kTouchUpInside);
            frames(1);
            EXPECT_EQ(dialogs(), ended ? std::vector<std::string>{} : std::vector<std::string>{"SpinLayer"});
        }
    }
}

}  // namespace
}  // namespace level_test
