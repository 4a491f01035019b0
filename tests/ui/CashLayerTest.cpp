// The cash screen: the amounts offered by cap level and balance, the action
// button following the chosen amount while a raise is due, and the confirmed
// raise that rebuilds the screen.
#include "level/LevelFlowFixture.h"

#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "services/LocalLanguage.h"
#include "ui/CashLayer.h"
#include "ui/HongBaoLayers.h"

namespace level_test {
namespace {

using VeskoLibrary::LocalLanguage;

// Opens the cash screen over a running level, so play() has to come before openCash(). The close
// callback writes to this fixture's counter.
class CashTest : public LevelFlowTest {
protected:
    // Drains the recorded sounds after the first frame, so a test counts just what its own taps
    // play. Returns null when the screen could not be created.
    CashLayer* openCash() {
        CashLayer* cash = CashLayer::create();
        EXPECT_NE(cash, nullptr);
        if (cash == nullptr) return nullptr;
        cash->closeCallback = [this] { ++closed; };
        scene->addChild(cash);
        frames(1);
        sounds();
        return cash;
    }
    static std::vector<std::string> amounts(const CashLayer* cash) {
        std::vector<std::string> titles;
        for (engine::Button* button : cash->amountButtons()) titles.push_back(button->getTitleText());
        return titles;
    }
    // Goes through the same localized format as the buttons, so the expected titles follow the
    // current language.
    static std::string cashText(float amount) { return LocalLanguage::localizedFormat("CashMoneyWithUnit", amount); }
    int closed = 0;
};

// Each cap level drops the smallest remaining amount: level 0 offers 100, 200, 500 and 1000, level
// 2 just 500 and 1000.
TEST_F(CashTest, TheAmountsRunFromTheCapLevelUp) {
    struct Case {
        unsigned capLevel;
        float balance;
        std::vector<float> amounts;
    } cases[] = {
        {0, 0.f, {100.f, 200.f, 500.f, 1000.f}},
        {1, 150.f, {200.f, 500.f, 1000.f}},
        {2, 10.f, {500.f, 1000.f}},
        {3, 10.f, {1000.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cap level " + std::to_string(c.capLevel));
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        setMoney(c.balance, c.balance == 0.f ? 0 : 1, c.capLevel);
        CashLayer* cash = openCash();
        std::vector<std::string> expected;
        for (float amount : c.amounts) expected.push_back(cashText(amount));
        EXPECT_EQ(amounts(cash), expected);
        const float x = cash->getContentSize().width / 2;
        // Two columns 260 either side of the centre and two rows 220 apart, filled left to right,
        // then downwards. With fewer amounts the first places are used: at cap level 3 the single
        // button sits top left.
        const std::vector<engine::Vec2> grid = {{x - 260, 1375}, {x + 260, 1375}, {x - 260, 1155}, {x + 260, 1155}};
        for (std::size_t i = 0; i < cash->amountButtons().size(); ++i) {
            engine::Button* button = cash->amountButtons()[i];
            EXPECT_EQ(button->getTag(), static_cast<int>(i));
            EXPECT_EQ(button->getPosition(), grid[i]) << "button " << i;
            // The chosen amount is the disabled button, which is why index 0 is expected to be off
            // when the screen opens.
            EXPECT_EQ(button->isEnabled(), i != 0) << "only the first starts selected";
        }
        char balance[32];
        std::snprintf(balance, sizeof balance, "%.2f", static_cast<double>(AssistantUtils::getVisibleTotalHongBao()));
        EXPECT_EQ(cash->balanceLabel()->getString(), balance);
    }
}

TEST_F(CashTest, TheActionButtonFollowsTheChosenAmountOnlyWhileARaiseIsDue) {
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "raise due" : "no raise due");
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        // At cap level 0, a balance of 92 after 10 envelopes makes a raise due, while 30 does not.
        setMoney(due ? 92.f : 30.f, 10);
        CashLayer* cash = openCash();
        ASSERT_EQ(cash->amountButtons().size(), 4u);

        // Choosing index 1, the 200 button, disables it and frees the first one, so one choice
        // holds at a time.
        ASSERT_TRUE(cash->invokeHandler("itemBtnTouchUpInside", 1));
        EXPECT_FALSE(cash->amountButtons()[1]->isEnabled());
        EXPECT_TRUE(cash->amountButtons()[0]->isEnabled());
        // While a raise is due the tag carries the cap level to raise to, and the confirm dialog
        // receives it as targetLevel. A tag of 0 means a plain withdrawal.
        EXPECT_EQ(cash->actionButton()->getTag(), due ? 1 : 0);
        EXPECT_EQ(cash->actionLabel()->getString(), LocalLanguage::localizedString(due ? "UpdateHBBtn" : "CashBtn"));
        EXPECT_EQ(cash->actionButton()->getRendererNormal()->getRequestedName(), due ? "btn-l-g.png" : "btn-l-b.png");

        ASSERT_TRUE(cash->invokeHandler("cashBtnTouchUpInside"));
        // One click for the amount button and one for the action button.
        EXPECT_EQ(count(sounds(), "click"), 2);
        if (!due) {
            EXPECT_EQ(toast(), LocalLanguage::localizedString("LackOfMoney"));
            EXPECT_EQ(dialogs(), std::vector<std::string>{"CashLayer"});
            continue;
        }
        EXPECT_EQ(dialogs(), (std::vector<std::string>{"CashLayer", "HongBaoUpdateConfirmLayer"}));
        auto* confirm = top<HongBaoUpdateConfirmLayer>();
        EXPECT_EQ(confirm->targetLevel, 1);
        // 200 is the amount on the chosen button, the one that goes with cap level 1.
        EXPECT_EQ(confirm->messageLabel()->getString(), LocalLanguage::localizedFormat("HongBaoUpdateConfirm", 200));
        // Back to the first amount: withdraw again.
        confirm->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
        ASSERT_TRUE(cash->invokeHandler("itemBtnTouchUpInside", 0));
        EXPECT_EQ(cash->actionButton()->getTag(), 0);
        EXPECT_EQ(cash->actionLabel()->getString(), LocalLanguage::localizedString("CashBtn"));
    }
}

// The raise goes straight to the target, so 0 to 2 takes one confirmation. A target at or below
// the current level leaves the level alone: from 2 with target 1 it stays 2.
TEST_F(CashTest, AConfirmedRaiseGoesUpToTheTargetAndRebuildsTheScreen) {
    struct Case {
        unsigned capLevel;
        int target;
        unsigned after;
    } cases[] = {
        {0, 2, 2},
        {1, 1, 1},  // at the current level: nothing to raise, the screen is still rebuilt
        {2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.capLevel) + " to " + std::to_string(c.target));
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        setMoney(50.f, 1, c.capLevel);
        closed = 0;
        // The reference keeps the old screen alive after the raise removes it. Without it
        // getParent() would read a freed object, and the new screen could even reuse its address
        // and spoil the comparison below.
        const engine::RefPtr<CashLayer> cash(openCash());
        HongBaoUpdateConfirmLayer* confirm = HongBaoUpdateConfirmLayer::create();
        confirm->targetLevel = c.target;
        // The dialog hangs under the cash screen, and confirming takes that screen off the scene
        // and puts a new one up.
        cash->addChild(confirm);
        ASSERT_TRUE(confirm->invokeHandler("updateBtnTouchUpInside"));
        EXPECT_EQ(AssistantUtils::getHongBaoUpdate(), c.after);
        EXPECT_EQ(cash->getParent(), nullptr);
        ASSERT_EQ(dialogs(), std::vector<std::string>{"CashLayer"});
        auto* rebuilt = top<CashLayer>();
        EXPECT_NE(rebuilt, cash.get());
        // One amount fewer for each level: after a raise to 2, 4 - 2 leaves two buttons.
        EXPECT_EQ(rebuilt->amountButtons().size(), 4u - c.after);
        // The opener's callback went over to the new screen.
        rebuilt->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
        // Exactly one call also shows that the rebuild itself did not report a close to the
        // opener.
        EXPECT_EQ(closed, 1);
    }
}

// The record button answers with a toast and a click, whatever has been earned.
TEST_F(CashTest, ThereIsNoRecordList) {
    ASSERT_NE(play(), nullptr);
    CashLayer* cash = openCash();
    ASSERT_TRUE(cash->invokeHandler("recordBtnTouchUpInside"));
    EXPECT_EQ(toast(), LocalLanguage::localizedString("NoCashRecord"));
    EXPECT_EQ(count(sounds(), "click"), 1);
}

}  // namespace
}  // namespace level_test
