// The red-envelope dialogs: what collecting pays and plays, the pass flow from
// the closed envelope to the cap raise, the alternatives shown while a raise is
// due, the late close buttons and the video results.
#include "level/LevelFlowFixture.h"

#include <functional>

#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "services/LocalLanguage.h"
#include "ui/CashLayer.h"
#include "ui/HongBaoLayers.h"

namespace level_test {
namespace {

using VeskoLibrary::LocalLanguage;

// The dialogs hand their close callback on when one replaces another, so the counter tells how
// often the opener heard of the end of a whole flow, not how many dialogs were shown.
class HongBaoTest : public LevelFlowTest {
protected:
    // Opens the dialog on the level scene with a close callback that counts.
    template <class T>
    T* open(T* dialog) {
        // The template keeps the concrete type, so callers can use the dialog's own accessors. A
        // null dialog is reported and returned as null, so a caller that goes on to use it should
        // stop there.
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) return nullptr;
        dialog->closeCallback = [this] { ++closed; };
        scene->addChild(dialog);
        frames(1);
        sounds();
        return dialog;
    }
    // Plays the video the dialog asks for to its end.
    void watchVideo(const std::string& handler = "getBtnTouchUpInside") {
        bridge().setRewardDelay(-1.f);
        // The tap goes to the topmost dialog, so the one under test must lie on top. A failed
        // ASSERT leaves just this helper, and the calling test runs on to its own checks.
        ASSERT_TRUE(PopupLayer::topDialog(scene)->invokeHandler(handler));
        ASSERT_TRUE(bridge().finishShownVideo());
        frames(2);
    }
    int closed = 0;
};

// The big sound starts at an amount of 1: 19 is topped up to 20 by exactly 1 and plays rewards_l,
// while 19.01 gets 0.99 and plays rewards_s. At 99.99 nothing is paid and the flow goes on to the
// raise.
TEST_F(HongBaoTest, TheOpenedEnvelopePaysItsAmountWithTheSoundOfItsSize) {
    struct Case {
        const char* name;
        float balance;
        unsigned envelopes;
        float amount;
        const char* sound;
        const char* next;  // the dialog the flow goes on in, "" when it ends
    } cases[] = {
        {"top-up to 20", 19.f, 35, 1.f, "rewards_l", ""},
        {"just below one", 19.01f, 35, 20.f - 19.01f, "rewards_s", ""},
        {"nothing left under the cap", 99.99f, 40, 0.f, "rewards_s", "HongBaoUpdateLayer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        // The balance has to be in place before the dialog is created, since the amount it offers
        // depends on it.
        setMoney(c.balance, c.envelopes);
        closed = 0;
        PassHongBaoOpenLayer* opened = open(PassHongBaoOpenLayer::create());
        ASSERT_NE(opened, nullptr);
        EXPECT_FLOAT_EQ(opened->amount(), c.amount);
        EXPECT_EQ(opened->amountLabel()->getString(), LocalLanguage::localizedFormat("PassHongBaoOpenMoney", c.amount));

        ASSERT_TRUE(opened->invokeHandler("getBtnTouchUpInside"));
        // An envelope that pays 0 still counts, so the last case goes from 40 to 41.
        EXPECT_EQ(AssistantUtils::getHongBaoIndex(), c.envelopes + 1);
        EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), c.balance + c.amount);
        EXPECT_EQ(sounds(), std::vector<std::string>{c.sound});
        if (*c.next == '\0') {
            EXPECT_TRUE(dialogs().empty());
            EXPECT_EQ(closed, 1);
            continue;
        }
        EXPECT_EQ(dialogs(), std::vector<std::string>{c.next});
        // The opener is not told yet, because the raise dialog has taken over its callback.
        EXPECT_EQ(closed, 0);
        // The raise ends the flow: the opener hears of it once.
        ASSERT_TRUE(top<HongBaoUpdateLayer>()->invokeHandler("updateBtnTouchUpInside"));
        EXPECT_EQ(AssistantUtils::getHongBaoUpdate(), 1u);
        // The sounds were drained by the check above, so this click belongs to the raise button
        // alone.
        EXPECT_EQ(count(sounds(), "click"), 1);
        EXPECT_TRUE(dialogs().empty());
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(HongBaoTest, ThePassEnvelopeOpensAfterItsVideoAndPaysTheAmountDrawnThen) {
    ASSERT_NE(play(), nullptr);
    setMoney(8.88f, 1);
    PassHongBaoLayer* closedEnvelope = open(PassHongBaoLayer::create());
    ASSERT_NE(closedEnvelope, nullptr);

    // A video of another dialog, and one not watched to its end, leave it as it is.
    closedEnvelope->onCompleted(0, NewbieHongBaoLayer::kPlacement);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"PassHongBaoLayer"});
    // The placement is the dialog's own this time, so the result is not ignored: the player gets
    // the tip, but nothing is paid and the envelope count stays at 1.
    closedEnvelope->onCompleted(3, PassHongBaoLayer::kPlacement);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"PassHongBaoLayer"});
    EXPECT_EQ(toast(), LocalLanguage::localizedString("HongBaoVideoTips"));
    EXPECT_EQ(AssistantUtils::getHongBaoIndex(), 1u);

    // At 60 frames a second, 181 frames are just over 3 s. Any sooner and the tap in watchVideo()
    // would meet the toast.
    frames(181);  // the toast lies over the button for 3 s
    watchVideo();
    ASSERT_EQ(dialogs(), std::vector<std::string>{"PassHongBaoOpenLayer"});
    auto* opened = top<PassHongBaoOpenLayer>();
    // The video by itself pays nothing: the balance is still 8.88 until the opened envelope is
    // collected.
    EXPECT_EQ(opened->balanceLabel()->getString(), "8.88");
    // Copied now, because the dialog is gone once its button has been handled.
    const float amount = opened->amount();
    EXPECT_GT(amount, 0.f);
    // Drawn once: the store moving on does not change what is paid.
    AssistantUtils::changeHongBao(0.f);
    ASSERT_TRUE(opened->invokeHandler("getBtnTouchUpInside"));
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), 8.88f + amount);
    EXPECT_TRUE(dialogs().empty());
    // One call for two dialogs: the callback moved from the closed envelope to the opened one.
    EXPECT_EQ(closed, 1);
}

TEST_F(HongBaoTest, TheFirstAndTheInLevelEnvelopesPayAfterTheirVideosAndClose) {
    ASSERT_NE(play(), nullptr);
    NewbieHongBaoLayer* first = open(NewbieHongBaoLayer::create());
    ASSERT_NE(first, nullptr);
    // With an empty balance the first envelope is worth a fixed 8.88, which the rest of the test
    // builds on.
    EXPECT_FLOAT_EQ(first->amount(), 8.88f);
    EXPECT_EQ(first->amountLabel()->getString(), "8.88");
    watchVideo();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(closed, 1);
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), 8.88f);
    // The click of the button, then the big sound; closed by itself, with no second click.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "rewards_l"}));

    InGameHongBaoLayer* inLevel = open(InGameHongBaoLayer::create());
    ASSERT_NE(inLevel, nullptr);
    const float amount = inLevel->amount();
    // The balance shown already includes this envelope, although the store is not credited until
    // the video has ended.
    EXPECT_EQ(inLevel->balanceLabel()->getString(), LocalLanguage::localizedFormat("MoneyWithUnit", 8.88f + amount));
    EXPECT_EQ(inLevel->amountLabel()->getString(), LocalLanguage::localizedFormat("MoneyWithUnit", amount));
    // Forgets the calls made so far, so the single nativeRemove below comes from this dialog's
    // video and closing.
    bridge().clearCalls();
    watchVideo();
    EXPECT_TRUE(dialogs().empty());
    // The counter runs on from the first envelope, so 2 means one call from each dialog.
    EXPECT_EQ(closed, 2);
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), 8.88f + amount);
    EXPECT_EQ(bridge().callCount("nativeRemove"), 1);
}

TEST_F(HongBaoTest, NoVideoReadyTellsThePlayerAndTheEnvelopeStays) {
    ASSERT_NE(play(), nullptr);
    bridge().reset();  // the video the level asked for is gone
    bridge().setVideoFill(false);
    NewbieHongBaoLayer* first = open(NewbieHongBaoLayer::create());
    ASSERT_TRUE(first->invokeHandler("getBtnTouchUpInside"));
    EXPECT_EQ(toast(), LocalLanguage::localizedString("VideoNotReady"));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"NewbieHongBaoLayer"});
    // A tap without a video neither pays nor uses up the envelope.
    EXPECT_EQ(AssistantUtils::getHongBaoIndex(), 0u);
}

// An accessor returning null means that the part was not built. While a raise is due the hints and
// the plate are missing, and the opened envelope has a cap button instead.
TEST_F(HongBaoTest, WhileARaiseIsDueTheDialogsShowItInPlaceOfTheBigEnvelopeHint) {
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "raise due" : "no raise due");
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        setMoney(due ? 92.f : 30.f, 10);
        // Checks the set-up itself: if these balances stopped deciding whether a raise is due, the
        // expectations below would test the wrong case.
        ASSERT_EQ(AssistantUtils::isNeedShowHongBaoUpdate(), due);

        PassHongBaoLayer* closedEnvelope = open(PassHongBaoLayer::create());
        EXPECT_EQ(closedEnvelope->hintLabel() == nullptr, due);
        // Taking the dialog off directly skips its close callback. The counter is not reset
        // between the two passes, so the single close expected further down depends on this.
        closedEnvelope->removeFromParent();

        PassHongBaoOpenLayer* opened = open(PassHongBaoOpenLayer::create());
        EXPECT_EQ(opened->updateButton() != nullptr, due);
        EXPECT_EQ(opened->hintLabel() == nullptr, due);
        if (due) {
            // The cap button collects too, then the cash screen takes over the flow.
            ASSERT_TRUE(opened->invokeHandler("updateBtnTouchUpInside"));
            EXPECT_EQ(AssistantUtils::getHongBaoIndex(), 11u);
            EXPECT_EQ(dialogs(), std::vector<std::string>{"CashLayer"});
            top<CashLayer>()->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
            // The cash screen inherited the callback from the envelope, so closing it is what ends
            // the flow.
            EXPECT_EQ(closed, 1);
        } else {
            opened->removeFromParent();
        }

        InGameHongBaoLayer* inLevel = open(InGameHongBaoLayer::create());
        EXPECT_EQ(inLevel->plate() == nullptr, due);
        inLevel->removeFromParent();
    }
}

// The 30th envelope is the big one, and the distance is 30 less those already collected: 28 gives
// 2 and 1 gives 29. At 29 the next one is big, so a text without a number appears.
TEST_F(HongBaoTest, TheBigEnvelopeHintCountsDownToTheNextBigOne) {
    struct Case {
        unsigned envelopes;
        std::string text;
    } cases[] = {
        {29, LocalLanguage::localizedString("BigHongBao")},
        {28, LocalLanguage::localizedFormat("BigHongBaoDist1", 2)},
        {1, LocalLanguage::localizedFormat("BigHongBaoDist1", 29)},
    };
    for (const Case& c : cases) {
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        setMoney(10.f, c.envelopes);
        PassHongBaoLayer* closedEnvelope = open(PassHongBaoLayer::create());
        ASSERT_NE(closedEnvelope->hintLabel(), nullptr);
        EXPECT_EQ(closedEnvelope->hintLabel()->getString(), c.text) << c.envelopes << " envelopes";
    }
}

TEST_F(HongBaoTest, ThePanelCloseButtonsCannotBeTappedInTheFirstThreeSeconds) {
    ASSERT_NE(play(), nullptr);
    setMoney(8.88f, 1);
    struct Case {
        // A function rather than a finished dialog, so each one is created when its turn comes and
        // its 3 seconds start then. The common return type lets one table hold four different
        // classes.
        std::function<PopupLayer*()> create;
        const char* handler;
        // Giving up an envelope shows one interstitial, while closing the raise dialog shows none.
        int interstitials;
    } cases[] = {
        {[] { return NewbieHongBaoLayer::create(); }, "giveUpBtnTouchUpInside", 1},
        {[] { return PassHongBaoLayer::create(); }, "giveUpBtnTouchUpInside", 1},
        {[] { return HongBaoUpdateLayer::create(); }, "closeBtnTouchUpInside", 0},
        {[] { return InGameHongBaoLayer::create(); }, "giveUpBtnTouchUpInside", 1},
    };
    for (const Case& c : cases) {
        PopupLayer* dialog = c.create();
        ASSERT_NE(dialog, nullptr);
        SCOPED_TRACE(dialog->dialogClassName());
        closed = 0;
        open(dialog);
        bridge().clearCalls();
        frames(170);  // under 3 s
        // invokeHandler() returns false as long as the button cannot be tapped, and the refused
        // tap must not close the dialog. 170 frames are about 2.8 s.
        EXPECT_FALSE(dialog->invokeHandler(c.handler));
        EXPECT_EQ(closed, 0);
        // Together with the 170 frames before, this makes 240, or 4 s.
        frames(70);  // shown after 3 s and faded in by 4 s
        ASSERT_TRUE(dialog->invokeHandler(c.handler));
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(bridge().callCount("interstitialShow"), c.interstitials);
        // Just the accepted tap clicks; the early one left no sound behind.
        EXPECT_EQ(count(sounds(), "click"), 1);
        EXPECT_TRUE(dialogs().empty());
    }
}

// The cap shown is the one after the current level: 200 from level 0, 500 from 1 and 1000 from 2.
// Unlike the confirm dialog of the cash screen, this one takes no target and goes up a single
// level.
TEST_F(HongBaoTest, TheRaiseDialogShowsTheNextCapAndRaisesByOne) {
    const std::pair<unsigned, const char*> cases[] = {{0, "200"}, {1, "500"}, {2, "1000"}};
    for (const auto& [level, cap] : cases) {
        freshSandbox();
        ASSERT_NE(play(), nullptr);
        setMoney(0.f, 0, level);
        HongBaoUpdateLayer* raise = open(HongBaoUpdateLayer::create());
        EXPECT_EQ(raise->capLabel()->getString(), cap) << "cap level " << level;
        ASSERT_TRUE(raise->invokeHandler("updateBtnTouchUpInside"));
        EXPECT_EQ(AssistantUtils::getHongBaoUpdate(), level + 1);
    }
}

}  // namespace
}  // namespace level_test
