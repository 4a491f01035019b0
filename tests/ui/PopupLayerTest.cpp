// The dialog base: closing (busy, with and without the click sound), the
// banner kept hidden while any dialog stays open, touches kept from what lies
// below, and the hand-over to a follow-up dialog.
#include "level/LevelFlowFixture.h"

#include <functional>

#include "engine/ui/Button.h"
#include "props/PropsType.h"

namespace level_test {
namespace {

PopupLayer* newDialog() { return engine::createWithInit<PopupLayer>(); }

// A dialog whose flow goes on in another dialog.
struct FirstStep : PopupLayer {
    void next(PopupLayer* follower) { handOver(follower); }
};

TEST_F(LevelFlowTest, ClosingRunsTheCallbackOnceAndPlaysTheClickOnlyForATap) {
    ASSERT_NE(play(), nullptr);
    struct Case {
        bool busy;
        int event;
        int clicks;
        int callbacks;
        bool stays;
    } cases[] = {
        {true, PopupLayer::kTouchUpInside, 0, 0, true},
        {false, PopupLayer::kTouchUpOutside, 0, 1, false},
        {false, PopupLayer::kTouchUpInside, 1, 1, false},
    };
    for (const Case& c : cases) {
        PopupLayer* dialog = newDialog();
        int callbacks = 0;
        dialog->closeCallback = [&callbacks] { ++callbacks; };
        dialog->busy = c.busy;
        scene->addChild(dialog);
        sounds();
        dialog->closeBtnTouchUpInside(nullptr, c.event);
        EXPECT_EQ(count(sounds(), "click"), c.clicks) << "event " << c.event << " busy " << c.busy;
        EXPECT_EQ(callbacks, c.callbacks) << "event " << c.event << " busy " << c.busy;
        EXPECT_EQ(dialog->getParent() == scene, c.stays) << "event " << c.event << " busy " << c.busy;
        if (c.stays) dialog->removeFromParent();
    }
}

TEST_F(LevelFlowTest, TheBannerComesBackOnlyWhenTheLastDialogCloses) {
    ASSERT_NE(play(), nullptr);
    ASSERT_TRUE(bridge().isBannerVisible());
    PopupLayer* lower = newDialog();
    PopupLayer* upper = newDialog();
    scene->addChild(lower);
    scene->addChild(upper);
    EXPECT_FALSE(bridge().isBannerVisible());
    upper->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_FALSE(bridge().isBannerVisible());
    lower->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_TRUE(bridge().isBannerVisible());
}

TEST_F(LevelFlowTest, ADialogKeepsTouchesFromTheBoard) {
    ASSERT_NE(play(), nullptr);
    const GameScene::Block& cell = scene->blocks.at(0);
    const engine::Vec2 at = scene->elementLayer->convertToWorldSpace(cell.position);
    PopupLayer* dialog = newDialog();
    scene->addChild(dialog);
    tap(at.x, at.y);
    EXPECT_EQ(scene->selectedIndex, -1);
    dialog->removeFromParent();
    tap(at.x, at.y);
    EXPECT_EQ(scene->selectedIndex, 0);
}

struct OpenedDialog {
    const char* name;
    std::function<void(GameScene&)> open;
};
void PrintTo(const OpenedDialog& c, std::ostream* os) { *os << c.name; }

class DialogOverTheBar : public LevelFlowTest, public ::testing::WithParamInterface<OpenedDialog> {};

engine::Vec2 centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

// Each dialog the level scene opens, the way the game opens it, lies over the
// props bar: drawn after it and taking the touches meant for its buttons.
TEST_P(DialogOverTheBar, APropsBarTouchReachesTheDialog) {
    ASSERT_NE(play(), nullptr);
    ASSERT_EQ(scene->propsButtons.size(), 5u);
    GetParam().open(*scene);
    frames(1);
    const std::vector<std::string> open = dialogs();
    ASSERT_EQ(open.size(), 1u);
    PopupLayer* dialog = PopupLayer::topDialog(scene);
    const auto& drawn = scene->getChildren();
    EXPECT_EQ(drawn.back(), dialog) << "the dialog is drawn over everything else";
    for (const auto& [prop, button] : scene->propsButtons) {
        const engine::Vec2 at = centreOf(button);
        tap(at.x, at.y);
        frames(1);
        EXPECT_EQ(dialogs(), open) << "props button " << static_cast<int>(prop);
        EXPECT_EQ(scene->armedProp(), PropsType::None) << "props button " << static_cast<int>(prop);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LevelDialogs, DialogOverTheBar,
    ::testing::Values(
        OpenedDialog{"ReviveLayer", [](GameScene& s) { s.showOver(); }},
        OpenedDialog{"StartLayerAfterALoss", [](GameScene& s) { s.gameOver(); }},
        OpenedDialog{"StartLayerAfterAPass", [](GameScene& s) { s.passNext(); }},
        OpenedDialog{"PropsUseLayer",
                     [](GameScene& s) {
                         const engine::Vec2 at = centreOf(s.propsButtons.at(PropsType::Anchor));
                         engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
                         events->handleTouchBegin(at.x, at.y);
                         events->handleTouchEnd(at.x, at.y);
                     }},
        OpenedDialog{"AHandedOverFollowUp", [](GameScene& s) {
                         FirstStep* first = engine::createWithInit<FirstStep>();
                         s.addChild(first);
                         first->next(newDialog());
                     }}),
    [](const ::testing::TestParamInfo<OpenedDialog>& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, AHandOverPassesTheCloseCallbackToTheFollowUp) {
    ASSERT_NE(play(), nullptr);
    FirstStep* first = engine::createWithInit<FirstStep>();
    int callbacks = 0;
    first->closeCallback = [&callbacks] { ++callbacks; };
    scene->addChild(first);
    PopupLayer* second = newDialog();
    first->next(second);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(PopupLayer::topDialog(scene), second);
    second->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(dialogs().empty());
}

}  // namespace
}  // namespace level_test
