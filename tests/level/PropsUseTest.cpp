// The prop offered for a video: used on the board when the video pays while
// the dialog is open, never after the player closed it.
#include "level/LevelFlowFixture.h"

#include "props/PropsType.h"
#include "ui/PropsUseLayer.h"

namespace level_test {
namespace {

// Shows a props dialog, plays its video and checks what the scene holds once the video has paid.
// Each case row says whether the dialog is closed while the video still plays, which prop must
// then be armed and which dialogs remain; a separate test covers the dialog when no video is
// available.
struct PropsCase {
    const char* name;
    bool closedFirst;
    PropsType armed;
    std::vector<std::string> dialogsAfter;
};
// GoogleTest calls this to describe a parameter, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const PropsCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PropsByVideo : public LevelFlowTest, public ::testing::WithParamInterface<PropsCase> {};

TEST_P(PropsByVideo, TheRewardArmsThePropOnlyWhileTheDialogIsOpen) {
    const PropsCase& c = GetParam();
    ASSERT_NE(play(), nullptr);
    PropsUseLayer* dialog = PropsUseLayer::create(PropsType::Anchor);
    ASSERT_NE(dialog, nullptr);
    scene->addChild(dialog);
    frames(1);
    ASSERT_TRUE(dialog->invokeHandler("useBtnTouchUpInside"));
    ASSERT_TRUE(bridge().isVideoPlaying());
    if (c.closedFirst) {
        ASSERT_TRUE(dialog->invokeHandler("closeBtnTouchUpInside"));
    }
    ASSERT_TRUE(bridge().finishShownVideo());
    frames(1);
    EXPECT_EQ(scene->armedProp(), c.armed);
    EXPECT_EQ(dialogs(), c.dialogsAfter);
}

INSTANTIATE_TEST_SUITE_P(Props, PropsByVideo,
                         ::testing::Values(PropsCase{"WatchedWhileOpen", false, PropsType::Anchor, {}},
                                           PropsCase{"ClosedBeforeTheReward", true, PropsType::None, {}}));

TEST_F(LevelFlowTest, WithoutAVideoThePropsDialogSaysSoAndStaysOpen) {
    // The fill goes before play(), since videos otherwise load without delay and one could be
    // ready by the first move.
    bridge().setVideoFill(false);
    ASSERT_NE(play(), nullptr);
    PropsUseLayer* dialog = PropsUseLayer::create(PropsType::Net);
    ASSERT_NE(dialog, nullptr);
    scene->addChild(dialog);
    frames(1);
    // Clearing here makes the counts below cover the tap alone: no show and one load.
    bridge().clearCalls();
    ASSERT_TRUE(dialog->invokeHandler("useBtnTouchUpInside"));
    EXPECT_EQ(bridge().callCount("videoShow"), 0);
    EXPECT_EQ(bridge().callCount("videoLoad"), 1);
    EXPECT_NE(scene->getChildByName(AssistantUtils::kMsgBoxName), nullptr);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"PropsUseLayer"});
}

}  // namespace
}  // namespace level_test
