// Arming and disarming the in-level props from the props bar, and the bar itself.
#include <algorithm>
#include <map>
#include <utility>

#include "engine/animation/AnimationNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "props/PropsInfo.h"
#include "props/PropsFixture.h"

namespace props_test {
namespace {

// Columns 0 and 1 of the top row can swap into a red line; the rest never matches.
const std::vector<std::string> kBoard = {
    "R R G R B",
    "G B Y P W",
    "Y P W G B",
};

// A prop's number serves as the key of its button, as the button's tag and as its place in the
// bar, so renumbering the props would move the buttons as well.
TEST_F(PropsTest, BarHoldsTheFiveInLevelPropsAcrossTheScene) {
    ASSERT_NE(playWithBar(kBoard), nullptr);
    ASSERT_EQ(scene->hud.propsButtons.size(), 5u);
    const float width = scene->getContentSize().width;
    for (int value = 1; value <= 5; ++value) {
        SCOPED_TRACE("prop " + std::to_string(value));
        engine::Node* node = button(static_cast<PropsType>(value));
        EXPECT_EQ(node->getTag(), value);
        EXPECT_EQ(node->getContentSize(), engine::Size(180.f, 220.f));
        // Each button stands in the middle of a fifth of the width, with prop 3 at the centre: at
        // a width of 1000 they stand at 100, 300, 500, 700 and 900.
        EXPECT_FLOAT_EQ(node->getPositionX(), width / 2 + (value - 3) * width / 5);
        bool picture = false;
        bool name = false;
        for (engine::Node* child : node->getChildren()) {
            // Each label overwrites the result, so the last label among the children has to be the
            // one with the prop's name.
            if (auto* label = dynamic_cast<engine::Label*>(child))
                name = label->getString() == PropsInfo::getName(static_cast<PropsType>(value));
            if (dynamic_cast<engine::Sprite*>(child) != nullptr) picture = true;
        }
        EXPECT_TRUE(picture);
        EXPECT_TRUE(name);
    }
    // Built once.
    scene->createPropsBar(kBarTop);
    EXPECT_EQ(scene->hud.propsButtons.size(), 5u);
}

TEST_F(PropsTest, BarStandsLowerOverPearlCollectorsUnlessTheScreenIsTall) {
    // y of the bar: no collectors / with collectors, on a 16:9 screen and on a tall one.
    std::map<std::pair<bool, bool>, float> y;
    // Within this test the name hides the at(row, col) cell lookup that other tests use.
    const auto at = [&y](bool tall, bool collectors) { return y[std::make_pair(tall, collectors)]; };
    for (bool tall : {false, true}) {
        // launch reads frameSize and outside when it builds the scene, so both must be set before
        // playWithBar. Every combination gets a new scene.
        frameSize = tall ? engine::Size(1080.f, 2338.f) : engine::Size(1080.f, 1920.f);
        for (bool collectors : {false, true}) {
            outside.clear();
            // Row -1 lies above the board's first row, so the collector takes none of its cells.
            if (collectors) outside = {{"BlackPearlCollector", -1, 0}};
            ASSERT_NE(playWithBar(kBoard), nullptr) << "tall " << tall << ", collectors " << collectors;
            y[std::make_pair(tall, collectors)] = button(PropsType::Anchor)->getPositionY();
        }
    }
    EXPECT_FLOAT_EQ(at(false, true), at(false, false) - 30.f);
    EXPECT_FLOAT_EQ(at(true, true), at(true, false));
}

// Each prop is armed while the one before it still is, so arming must also clear the old mode and
// mark. Shuffle is left out because it acts at once and is never armed.
TEST_F(PropsTest, ArmingMarksOnlyThatButtonAndSetsItsMode) {
    ASSERT_NE(playWithBar(kBoard), nullptr);
    for (PropsType type : {PropsType::Anchor, PropsType::Net, PropsType::Magic, PropsType::Force}) {
        SCOPED_TRACE("prop " + std::to_string(type));
        scene->useProps(type);
        EXPECT_EQ(scene->armedProp(), type);
        // The flags add up as 0 or 1, so a sum of 1 means exactly one mode is on.
        EXPECT_EQ(scene->props.anchorMode + scene->props.netMode + scene->props.magicMode + scene->props.forceMode, 1);
        EXPECT_EQ(marked(), (std::vector<int>{type}));
        auto* mark = dynamic_cast<engine::AnimationNode*>(button(type)->getChildByName(GameScene::kPropsUseMarkName));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->getFile(), "props_use" + std::to_string(type) + ".csb");
        EXPECT_TRUE(mark->getTimeline()->isLooping());
    }
    scene->propsSelect(PropsType::None);
    EXPECT_EQ(scene->armedProp(), PropsType::None);
    EXPECT_TRUE(marked().empty());
}

TEST_F(PropsTest, TappingTheArmedButtonOnlyDisarmsIt) {
    ASSERT_NE(playWithBar(kBoard), nullptr);
    scene->useProps(PropsType::Net);
    press(PropsType::Net);
    EXPECT_EQ(scene->armedProp(), PropsType::None);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(propsDialogs().empty());
    EXPECT_EQ(count(sounds(), "click"), 1);
}

// Another button does not switch the armed prop directly: the old one is disarmed and a dialog
// offers the new one, which stays unarmed for now.
TEST_F(PropsTest, TappingAnotherButtonDisarmsAndOffersThatProp) {
    ASSERT_NE(playWithBar(kBoard), nullptr);
    // Picks up a piece first, so that there is a selection for the button press to clear.
    tap(2, 0);
    ASSERT_EQ(scene->move.selectedIndex, at(2, 0));
    scene->useProps(PropsType::Net);
    press(PropsType::Anchor);
    EXPECT_EQ(scene->armedProp(), PropsType::None);
    EXPECT_TRUE(marked().empty());
    const auto dialogs = propsDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->propsType(), PropsType::Anchor);
    // The picked piece is put down.
    EXPECT_EQ(scene->move.selectedIndex, -1);
    EXPECT_EQ(piece(2, 0)->getChildByName(GameScene::kSelectedMarkName), nullptr);
}

TEST_F(PropsTest, ShuffleButtonWaitsForTheMoveWhileTheOthersStillWork) {
    ASSERT_NE(playWithBar(kBoard), nullptr);
    // Set by hand to stand for a move still running; no move is actually played.
    scene->move.busy = true;
    press(PropsType::Shuffle);
    EXPECT_TRUE(propsDialogs().empty());
    EXPECT_EQ(count(sounds(), "click"), 0);
    press(PropsType::Magic);
    EXPECT_EQ(propsDialogs().size(), 1u);
    // Armed directly, without going through the dialog opened above, to show that disarming also
    // works while a move is running.
    scene->useProps(PropsType::Magic);
    press(PropsType::Magic);
    EXPECT_EQ(scene->armedProp(), PropsType::None);
}

TEST_F(PropsTest, ButtonsDoNothingOnceTheLevelHasEnded) {
    ASSERT_NE(playWithBar(kBoard), nullptr);
    scene->useProps(PropsType::Anchor);
    scene->flow.levelEnded = true;
    // The loop includes the armed prop's own button, which during play would disarm it.
    for (int value = 1; value <= 5; ++value) press(static_cast<PropsType>(value));
    EXPECT_EQ(scene->armedProp(), PropsType::Anchor);
    EXPECT_TRUE(propsDialogs().empty());
    EXPECT_EQ(count(sounds(), "click"), 0);
}

// Every row is the one above moved one cell to the left, so no two neighbours in a row or column
// are equal at the start.
TEST_F(PropsTest, ShuffleRearrangesTheBoardAtOnceWithoutSpendingAMove) {
    ASSERT_NE(playWithBar({"R G B Y P W",
                           "G B Y P W R",
                           "B Y P W R G",
                           "Y P W R G B",
                           "P W R G B Y"}),
              nullptr);
    // Taken once the board has settled. It records each cell's index, piece, status and layers, so
    // even a single exchange of unlike pieces changes the text.
    const std::string before = snapshot();
    const int steps = scene->flow.steps;
    scene->useProps(PropsType::Shuffle);
    EXPECT_EQ(scene->armedProp(), PropsType::None);
    // Lets the board come to rest before it is compared; useProps has only set the shuffle going.
    ASSERT_TRUE(resolve());
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(scene->flow.steps, steps);
    // The new arrangement must still offer a move, or the player would be stuck after using the
    // prop.
    EXPECT_FALSE(scene->findHintSet().empty());
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

}  // namespace
}  // namespace props_test
