// The dialog base: closing (busy, with and without the click sound), the
// banner kept hidden while any dialog stays open, touches kept from what lies
// below, and the hand-over to a follow-up dialog.
#include "level/LevelFlowFixture.h"

#include <functional>

#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/LayerColor.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "props/PropsType.h"

namespace level_test {
namespace {

// Drives PopupLayer inside a running level scene: dialogs are added to the scene, closed, covered
// or handed over, and the tests look at the sounds, the banner, the board selection and the list
// of open dialogs. Small subclasses give access to what a bare dialog lacks, a follow-up step and
// a bound button. Most tests call play() first, because it supplies the scene the dialogs are
// added to. The parameterized test repeats one check for several ways of opening a dialog.
PopupLayer* newDialog() { return engine::createWithInit<PopupLayer>(); }

// A dialog whose flow goes on in another dialog.
struct FirstStep : PopupLayer {
    // Lets a test trigger the hand-over from outside, since handOver is called here from within a
    // derived dialog.
    void next(PopupLayer* follower) { handOver(follower); }
};

TEST_F(LevelFlowTest, ClosingRunsTheCallbackOnceAndPlaysTheClickOnlyForATap) {
    ASSERT_NE(play(), nullptr);
    // Each row is one close attempt and its outcome. A busy dialog ignores even a tap on the
    // button: no click, no callback, still on the scene. When not busy, the touch-up-outside event
    // closes silently, while touch-up-inside closes with one click; both run the callback once.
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
        // The result is dropped on purpose: this discards sounds recorded so far, so the count
        // below covers the close alone.
        sounds();
        dialog->closeBtnTouchUpInside(nullptr, c.event);
        EXPECT_EQ(count(sounds(), "click"), c.clicks) << "event " << c.event << " busy " << c.busy;
        EXPECT_EQ(callbacks, c.callbacks) << "event " << c.event << " busy " << c.busy;
        EXPECT_EQ(dialog->getParent() == scene, c.stays) << "event " << c.event << " busy " << c.busy;
        // The busy dialog is still on the scene and has to go by hand, or it would lie under the
        // next case's dialog.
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
    // Closing the upper dialog leaves the lower one open, so the banner must stay hidden; it may
    // return only after the second close.
    upper->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_FALSE(bridge().isBannerVisible());
    lower->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_TRUE(bridge().isBannerVisible());
}

TEST_F(LevelFlowTest, ADialogKeepsTouchesFromTheBoard) {
    ASSERT_NE(play(), nullptr);
    const GameScene::Block& cell = scene->board.blocks.at(0);
    // Taps take screen coordinates, while the block's position is in the element layer's space.
    const engine::Vec2 at = scene->layers.elementLayer->convertToWorldSpace(cell.position);
    PopupLayer* dialog = newDialog();
    scene->addChild(dialog);
    tap(at.x, at.y);
    EXPECT_EQ(scene->move.selectedIndex, -1);
    dialog->removeFromParent();
    // The same point is tapped again without the dialog. That it now selects block 0 proves the
    // first tap was aimed at a block and was held back by the dialog, rather than having missed.
    tap(at.x, at.y);
    EXPECT_EQ(scene->move.selectedIndex, 0);
}

// A dialog with one bound button in a holder node, for the tap checks.
struct OneButton : PopupLayer {
    bool init() override {
        if (!PopupLayer::init()) return false;
        // The button sits in a node of its own so that a case can hide or fade the parent without
        // touching the dialog.
        holder = engine::Node::create();
        addChild(holder);
        button = engine::Button::create();
        // The button has no picture to take a size from, so its touch area is set here.
        button->setContentSize(engine::Size(200.f, 100.f));
        button->setPosition(500.f, 1000.f);
        // The name given here is the key that isTappable and invokeHandler look the button up by.
        bindButton(button, "okBtnTouchUpInside", [this](engine::Ref*, int) { ++presses; });
        holder->addChild(button);
        return true;
    }
    engine::Node* holder = nullptr;
    engine::Button* button = nullptr;
    int presses = 0;
};

// An invisible layer that claims each touch beginning while it is on the scene. With swallows true
// the touch ends there; with false it also goes on to the listeners below. The listener's priority
// follows the scene graph, so the layer gets touches first when it is added above the dialog.
engine::LayerColor* touchLayer(bool swallows) {
    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallows);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
    return layer;
}

// A press runs the handler only when a finger could tap the button now.
TEST_F(LevelFlowTest, AHandlerRunsOnlyWhenItsButtonCouldBeTapped) {
    ASSERT_NE(play(), nullptr);
    // Each row changes a fresh dialog or its surroundings, and tappable says whether the button
    // should still answer afterwards.
    struct Case {
        const char* name;
        std::function<void(OneButton&, GameScene&)> change;
        bool tappable;
    } cases[] = {
        {"plain", [](OneButton&, GameScene&) {}, true},
        {"hidden parent", [](OneButton& d, GameScene&) { d.holder->setVisible(false); }, false},
        {"disabled", [](OneButton& d, GameScene&) { d.button->setEnabled(false); }, false},
        {"fading in", [](OneButton& d, GameScene&) { d.button->setOpacity(128); }, false},
        {"parent fading in",
         [](OneButton& d, GameScene&) {
             // Without cascading, the holder's opacity would not reach the button. The next row
             // shows that: the holder is at 100 but passes nothing on, so the button stays
             // tappable.
             d.holder->setCascadeOpacityEnabled(true);
             d.holder->setOpacity(0);
         },
         false},
        {"dimmed parent that passes nothing on", [](OneButton& d, GameScene&) { d.holder->setOpacity(100); }, true},
        {"a toast over it", [](OneButton&, GameScene&) { AssistantUtils::showMsg("toast", 1.5f, nullptr); }, false},
        {"a layer over it", [](OneButton&, GameScene& s) { s.addChild(touchLayer(true), GameScene::kDialogOrder + 1); },
         false},
        {"a layer over it that lets touches through",
         [](OneButton&, GameScene& s) { s.addChild(touchLayer(false), GameScene::kDialogOrder + 1); }, true},
        {"a disabled button over it",
         [](OneButton& d, GameScene&) {
             // The cover is 400 x 400 at the position of the 200 x 100 button, so it lies over it.
             // Being disabled, it must not count as something in the way.
             engine::Button* cover = engine::Button::create();
             cover->setContentSize(engine::Size(400.f, 400.f));
             cover->setPosition(d.button->getPosition());
             cover->setEnabled(false);
             d.holder->addChild(cover);
         },
         true},
    };
    for (const Case& c : cases) {
        OneButton* dialog = engine::createWithInit<OneButton>();
        scene->addChild(dialog);
        c.change(*dialog, *scene);
        EXPECT_EQ(dialog->isTappable("okBtnTouchUpInside"), c.tappable) << c.name;
        // The return value and the press counter are both checked: a refused call must report
        // false and leave the handler unrun.
        EXPECT_EQ(dialog->invokeHandler("okBtnTouchUpInside"), c.tappable) << c.name;
        EXPECT_EQ(dialog->presses, c.tappable ? 1 : 0) << c.name;
        // Clean up for the next case: every child added over the dialogs goes.
        std::vector<engine::Node*> over;
        // The nodes are collected first and removed afterwards, because removing a child changes
        // the list this loop walks.
        for (engine::Node* child : scene->getChildren())
            if (child->getLocalZOrder() >= GameScene::kDialogOrder) over.push_back(child);
        for (engine::Node* child : over) child->removeFromParent();
    }
}

// One way of opening a dialog. The name also becomes part of the test's name, so it may hold only
// letters and digits.
struct OpenedDialog {
    const char* name;
    std::function<void(GameScene&)> open;
};
// GoogleTest finds this by argument type and prints the name instead of the struct's raw bytes.
void PrintTo(const OpenedDialog& c, std::ostream* os) { *os << c.name; }

// LevelFlowTest takes no parameter, so the parameter interface is mixed in here to have both the
// level scene and GetParam().
class DialogOverTheBar : public LevelFlowTest, public ::testing::WithParamInterface<OpenedDialog> {};

engine::Vec2 centreOf(engine::Node* node) {
    // The middle in the node's own space, then on the screen: a 200 x 100 node gives the local
    // point (100, 50).
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

// Each dialog the level scene opens, the way the game opens it, lies over the
// props bar: drawn after it and taking the touches meant for its buttons.
TEST_P(DialogOverTheBar, APropsBarTouchReachesTheDialog) {
    ASSERT_NE(play(), nullptr);
    ASSERT_EQ(scene->hud.propsButtons.size(), 5u);
    GetParam().open(*scene);
    frames(1);
    const std::vector<std::string> open = dialogs();
    ASSERT_EQ(open.size(), 1u);
    PopupLayer* dialog = PopupLayer::topDialog(scene);
    const auto& drawn = scene->getChildren();
    // Children are drawn in list order, so the last one lies on top.
    EXPECT_EQ(drawn.back(), dialog) << "the dialog is drawn over everything else";
    for (const auto& [prop, button] : scene->hud.propsButtons) {
        const engine::Vec2 at = centreOf(button);
        tap(at.x, at.y);
        frames(1);
        // Two ways for a touch to slip through are ruled out: opening or closing a dialog, and
        // arming a prop without one.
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
                         // The openers are plain lambdas outside the fixture, so the tap on the
                         // props button is sent to the dispatcher as a begin and an end.
                         const engine::Vec2 at = centreOf(s.hud.propsButtons.at(PropsType::Anchor));
                         engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
                         events->handleTouchBegin(at.x, at.y);
                         events->handleTouchEnd(at.x, at.y);
                     }},
        OpenedDialog{"AHandedOverFollowUp", [](GameScene& s) {
                         FirstStep* first = engine::createWithInit<FirstStep>();
                         s.addChild(first);
                         // The follow-up is not added to the scene here; the hand-over does that,
                         // and takes the first dialog away, leaving the single open dialog the
                         // test asks for.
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
    // The hand-over removes the first dialog without running its callback. The callback moves on
    // and runs once, when the follow-up closes, so whoever waits for it hears of the end of the
    // whole flow.
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(PopupLayer::topDialog(scene), second);
    second->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(dialogs().empty());
}

}  // namespace
}  // namespace level_test
