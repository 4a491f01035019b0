// The red envelope after a pass: which dialog opens, and the next level's
// start panel opening once, when the last dialog of the flow has closed.
#include "level/LevelFlowFixture.h"

#include "ui/HongBaoLayers.h"
#include "ui/StartLayer.h"

namespace level_test {
namespace {

// Follows the flow after gamePass(): an envelope dialog opens, its handlers are pressed and its
// video is finished by hand, and the start panel of the next level comes last. The fixture turns
// full function on and supplies a second level for that panel, and each test compares the list of
// open dialogs after every step.
class PassRewardTest : public LevelFlowTest {
protected:
    void SetUp() override {
        // The base SetUp resets the feature switches and the bridge, so it has to run before the
        // settings below or it would undo them.
        LevelFlowTest::SetUp();
        AssistantUtils::setFullFunc(true);
        // Files are numbered from 1 while levels count from 0, so file 2 is level 1, the one whose
        // start panel follows a pass of level 0.
        sandbox->install(2, smallLevel());
        bridge().setRewardDelay(-1.f);
    }
    void TearDown() override {
        AssistantUtils::resetFeatureSwitches();
        LevelFlowTest::TearDown();
    }
    int startPanels() const {
        int panels = 0;
        for (PopupLayer* dialog : PopupLayer::openDialogs(scene)) panels += dynamic_cast<StartLayer*>(dialog) != nullptr;
        return panels;
    }
    void watchVideo() {
        // The handler is looked up by name on the topmost dialog, so this works for both the first
        // and the later envelope.
        ASSERT_TRUE(PopupLayer::topDialog(scene)->invokeHandler("getBtnTouchUpInside"));
        ASSERT_TRUE(bridge().finishShownVideo());
        frames(2);
    }
};

TEST_F(PassRewardTest, TheFirstPassOffersTheFirstEnvelopeAndTheNextLevelFollowsItOnce) {
    ASSERT_NE(play(), nullptr);
    // The first hand-over offered it already; declined there, the pass offers it again.
    declineFirstEnvelope();
    scene->gamePass();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"NewbieHongBaoLayer"});
    watchVideo();
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), 8.88f);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    EXPECT_EQ(top<StartLayer>()->level(), 1);
}

TEST_F(PassRewardTest, ALaterPassOpensTheEnvelopeThroughEveryStepOfItsFlow) {
    // The first of the 40 envelopes carries the whole 99.99 and the other 39 add 0.
    setMoney(99.99f, 40);  // nothing left under the cap: the opened envelope leads to the raise
    ASSERT_NE(play(), nullptr);
    scene->gamePass();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"PassHongBaoLayer"});
    watchVideo();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"PassHongBaoOpenLayer"});
    ASSERT_TRUE(top<PassHongBaoOpenLayer>()->invokeHandler("getBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"HongBaoUpdateLayer"});
    EXPECT_EQ(startPanels(), 0);
    ASSERT_TRUE(top<HongBaoUpdateLayer>()->invokeHandler("updateBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    // Another second of frames would reveal a second start panel that opened late.
    frames(60);
    EXPECT_EQ(startPanels(), 1);
}

TEST_F(PassRewardTest, NoEnvelopeWithTheFeatureOffOrNoVideoReady) {
    for (const bool featureOn : {false, true}) {
        SCOPED_TRACE(featureOn ? "no video" : "feature off");
        freshSandbox();
        // A fresh sandbox no longer holds the level installed in SetUp, so it is installed again.
        sandbox->install(2, smallLevel());
        AssistantUtils::setFullFunc(featureOn);
        if (featureOn) bridge().setVideoFill(false);
        ASSERT_NE(play(), nullptr);
        scene->gamePass();
        EXPECT_EQ(dialogs(), std::vector<std::string>{"StartLayer"});
    }
}

}  // namespace
}  // namespace level_test
