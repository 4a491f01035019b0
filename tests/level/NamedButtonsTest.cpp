// Every button a screen shows is bound to its handler's name, so that a tool
// can press it as a finger would: the level scene with every feature on (the
// floating envelope too), the menu, and every dialog.
#include "level/LevelFlowFixture.h"

#include <functional>

#include "app/MenuScene.h"
#include "engine/ui/Button.h"
#include "ui/CashLayer.h"
#include "ui/HongBaoLayers.h"
#include "ui/InviteCashLayer.h"
#include "ui/InviteLayers.h"
#include "ui/LevelSelectLayer.h"
#include "ui/LoginLayer.h"
#include "ui/NeedRateLayer.h"
#include "ui/NoNetworkLayer.h"
#include "ui/PellControlSwitch.h"
#include "ui/PropsUseLayer.h"
#include "ui/ReviveLayer.h"
#include "ui/SettingLayer.h"
#include "ui/SpinLayer.h"
#include "ui/StartLayer.h"

namespace level_test {
namespace {

// Compares by address, so a button counts as bound only if this very object is registered, not
// merely one with the same handler. One name may stand for several buttons: with a count of 2,
// indexes 0 and 1 are both tried.
bool isBound(const ButtonHandlers& handlers, const engine::Control* control) {
    for (const std::string& name : handlers.names())
        for (int i = 0; i < handlers.count(name); ++i)
            if (handlers.button(name, i) == control) return true;
    return false;
}

// The buttons and switches under `node` that its screen has not bound by
// name; the dialogs open over it are screens of their own.
void collectUnbound(const engine::Node* node, const engine::Node* screen, const ButtonHandlers& handlers,
                    std::vector<std::string>& unbound) {
    // The walk starts at `screen`, which may itself be a dialog, so the root is exempt from this
    // stop; a nested dialog is cut off with its whole subtree.
    if (node != screen && dynamic_cast<const PopupLayer*>(node) != nullptr) return;
    const auto* control = dynamic_cast<const engine::Control*>(node);
    // Visibility plays no part here, so a button that is hidden at the moment must be bound too.
    const bool pressable = dynamic_cast<const engine::Button*>(node) != nullptr ||
                           dynamic_cast<const PellControlSwitch*>(node) != nullptr;
    if (pressable && !isBound(handlers, control)) {
        // A node's position is relative to its parent, so the parent converts it. The world
        // position is what identifies the button in the failure message, cut to whole numbers:
        // (12.7, 30.2) reads as (12, 30).
        const engine::Vec2 at = node->getParent()->convertToWorldSpace(node->getPosition());
        unbound.push_back("a button at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ")");
    }
    for (const engine::Node* child : node->getChildren()) collectUnbound(child, screen, handlers, unbound);
}

std::vector<std::string> unboundButtons(engine::Node* screen) {
    std::vector<std::string> unbound;
    auto* owner = dynamic_cast<NamedButtonsOwner*>(screen);
    // Returned as an entry, because an empty list means success: a screen of the wrong type would
    // otherwise pass unnoticed.
    if (owner == nullptr) return {"the screen binds no buttons by name"};
    collectUnbound(screen, screen, owner->buttonHandlers(), unbound);
    return unbound;
}

class NamedButtonsTest : public LevelFlowTest {
protected:
    // Runs even after a failed ASSERT has left the test body early, so the switches a test turned
    // on do not reach the next test.
    void TearDown() override {
        AssistantUtils::resetFeatureSwitches();
        LevelFlowTest::TearDown();
    }
};

TEST_F(NamedButtonsTest, EveryButtonOfTheLevelSceneAndTheMenuHasItsHandlersName) {
    // Set before play(), since the scene must already have the feature on when it builds its
    // buttons.
    AssistantUtils::setFullFunc(true);
    ASSERT_NE(play(), nullptr);
    declineFirstEnvelope();
    // The walk reports only buttons that exist, so a missing one would go unseen; these checks
    // make sure that the optional buttons are there to be examined.
    ASSERT_NE(scene->hud.moneyButton, nullptr);
    ASSERT_NE(scene->hud.inviteButton, nullptr);
    ASSERT_NE(scene->hud.phoneButton, nullptr);
    // Puts the floating envelope in the scene before the walk, which also has to find its button.
    scene->placeEnvelopeButton(0);
    EXPECT_EQ(unboundButtons(scene), std::vector<std::string>{});
    // The walk accepts any name; this loop pins the exact names a tool has to use.
    for (const char* name : {"settingBtnTouchUpInside", "cashBtnTouchUpInside", "inviteBtnTouchUpInside",
                             "spinBtnTouchUpInside", "hongbaoBtnTouchUpInside", "propsBtnTouchUpInside"})
        EXPECT_TRUE(scene->sceneButtons.has(name)) << name;

    MenuScene* menu = MenuScene::create();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(unboundButtons(menu), std::vector<std::string>{});
}

TEST_F(NamedButtonsTest, EveryButtonOfEveryDialogHasItsHandlersName) {
    AssistantUtils::setFullFunc(true);
    setMoney(92.f, 3);  // a raise is due: the envelopes show their cap buttons
    ASSERT_NE(play(), nullptr);
    AssistantUtils::setUserCode("4711");  // logged in: the settings show the logout
    // Declared before the table because two of its lambdas hold a reference to this list.
    const std::vector<InviteInfo> friends = {{"a", "", 1.f, true}, {"b", "", 0.f, false}};
    // The table holds functions rather than dialogs, so that each dialog is created only at its
    // turn, after the one before it has been removed.
    const struct {
        const char* name;
        std::function<PopupLayer*()> open;
    } dialogs[] = {
        {"StartLayer", [] { return StartLayer::create(0); }},
        {"ReviveLayer", [] { return ReviveLayer::create(); }},
        {"PropsUseLayer", [] { return PropsUseLayer::create(1); }},
        {"NewbieHongBaoLayer", [] { return NewbieHongBaoLayer::create(); }},
        {"PassHongBaoLayer", [] { return PassHongBaoLayer::create(); }},
        {"PassHongBaoOpenLayer", [] { return PassHongBaoOpenLayer::create(); }},
        {"InGameHongBaoLayer", [] { return InGameHongBaoLayer::create(); }},
        {"HongBaoUpdateLayer", [] { return HongBaoUpdateLayer::create(); }},
        {"CashLayer", [] { return CashLayer::create(); }},
        {"InviteCashLayer", [] { return InviteCashLayer::create(); }},
        {"Invite1Layer", [&friends] { return Invite1Layer::create(friends); }},
        {"Invite2Layer", [&friends] { return Invite2Layer::create(friends); }},
        {"InviteChooseLayer", [] { return InviteChooseLayer::create(); }},
        {"SpinLayer", [] { return SpinLayer::create(); }},
        {"SettingLayer", [] { return SettingLayer::create(); }},
        {"SimpleSettingLayer", [] { return SimpleSettingLayer::create(); }},
        {"LogoutLayer", [] { return LogoutLayer::create(); }},
        {"LevelSelectLayer", [] { return LevelSelectLayer::create(); }},
        {"LoginLayer", [] { return LoginLayer::create(); }},
        {"NeedRateLayer", [] { return NeedRateLayer::create(); }},
        {"NoNetworkLayer", [] { return NoNetworkLayer::create([] { return static_cast<engine::Scene*>(nullptr); }); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        PopupLayer* dialog = d.open();
        ASSERT_NE(dialog, nullptr);
        scene->addChild(dialog);
        frames(2);
        // EXPECT lets the loop go on, so one run reports the unbound buttons of all the dialogs,
        // each under its traced name.
        EXPECT_EQ(unboundButtons(dialog), std::vector<std::string>{});
        dialog->removeFromParent();
        frames(1);
    }
    // The confirmation of a raise builds its buttons once it is on a cash screen.
    CashLayer* cash = CashLayer::create();
    scene->addChild(cash);
    HongBaoUpdateConfirmLayer* confirm = HongBaoUpdateConfirmLayer::create();
    ASSERT_NE(confirm, nullptr);
    cash->addChild(confirm);
    frames(2);
    EXPECT_EQ(unboundButtons(confirm), std::vector<std::string>{});
    // Without any buttons the list above would be empty as well, so this proves that the
    // confirmation did bind some.
    EXPECT_FALSE(confirm->handlerNames().empty());
}

}  // namespace
}  // namespace level_test
