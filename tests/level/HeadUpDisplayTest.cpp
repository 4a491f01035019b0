// The display around the board: the background of the level, the props bar,
// the buttons that do nothing once the targets are reached, the money button,
// and the floating envelope that opens an envelope dialog and goes when the
// targets are complete.
#include "level/LevelFlowFixture.h"

#include "engine/ui/Button.h"
#include "props/PropsType.h"
#include "services/LocalLanguage.h"

namespace level_test {
namespace {

// The cases sit on both sides of a change, as (level / 100) % 6 + 1 gives them: 99 is still in the
// first hundred, 599 gives 5 and so picture 6, and 600 gives 6 % 6 = 0, which starts again at
// picture 1.
TEST(HeadUpDisplay, ANewBackgroundEveryHundredLevelsSixInTurn) {
    const std::pair<int, int> cases[] = {{0, 1}, {99, 1}, {100, 2}, {599, 6}, {600, 1}};
    for (const auto& [level, picture] : cases) EXPECT_EQ(GameScene::backgroundNumber(level), picture) << level;
}

// Plays a level with two targets and compares heights in world space, from the level label at the
// top down to the props bar below the board. The fish listed first in the target string is
// expected rightmost.
TEST_F(LevelFlowTest, TheDisplayStandsAboveAndBelowTheBoardInOrder) {
    ASSERT_NE(play(0, smallLevel("FishRed:10,FishGreen:5")), nullptr);
    // A node's position is relative to its parent, and the labels, icons and buttons may have
    // different parents, so heights compare only after conversion through the parent. The node
    // must already be attached, since the parent is used unchecked.
    const auto worldY = [](engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition()).y;
    };
    const engine::Rect board = scene->layers.boardContainer->getBoundingBox();
    ASSERT_NE(scene->hud.movesLabel, nullptr);
    // One icon stands for the height of the whole target row, here the first in the container's
    // order.
    const float targetsY = worldY(scene->flow.targets.begin()->second.icon);
    EXPECT_GT(worldY(scene->hud.levelLabel), worldY(scene->hud.movesLabel));
    EXPECT_GT(worldY(scene->hud.movesLabel), targetsY);
    EXPECT_GT(targetsY, board.getMaxY());
    // Each next target icon stands 120 to the left of the one before.
    const float first = scene->flow.targets.at(FishRed).icon->getPositionX();
    EXPECT_FLOAT_EQ(scene->flow.targets.at(FishGreen).icon->getPositionX(), first - 120.f);
    EXPECT_FALSE(scene->flow.targets.at(FishRed).finishedMark->isVisible());

    // Tags are gathered in the container's own order, so the comparison below fixes the number of
    // buttons and their order as well as the tags.
    std::vector<int> tags;
    for (const auto& [type, button] : scene->hud.propsButtons) {
        tags.push_back(button->getTag());
        EXPECT_LT(worldY(button), board.getMinY()) << "prop " << type;
    }
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4, 5}));
}

// The head-up display's parts in screen space: the moves label, each target (its icon with the count), the
// invite, phone and money buttons.
std::vector<std::pair<std::string, engine::Rect>> headUpParts(GameScene* scene) {
    // Maps the node's own rectangle, from its origin to its content size, through its whole chain
    // of parents. Scale and nesting are thereby included, and parts with different parents can be
    // tested for overlap.
    const auto box = [](engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->getNodeToWorldTransform().applyRect(engine::Rect(0, 0, size.width, size.height));
    };
    // The moves label has to come first and the targets straight after it: the overlap test reads
    // the front entry as the label and entries 1 to the target count as targets.
    std::vector<std::pair<std::string, engine::Rect>> parts{{"moves", box(scene->hud.movesLabel)}};
    for (const auto& [kind, target] : scene->flow.targets)
    {
        // Joins icon and count into the smallest rectangle holding both. With an icon from x 100
        // to 200 and a count from 180 to 230, x0 is 100 and the width 230 - 100 = 130. Their own
        // overlap is thus not reported as a fault.
        const engine::Rect icon = box(target.icon), count = box(target.countLabel);
        const float x0 = std::min(icon.getMinX(), count.getMinX()), y0 = std::min(icon.getMinY(), count.getMinY());
        parts.emplace_back("target " + std::to_string(kind),
                           engine::Rect(x0, y0, std::max(icon.getMaxX(), count.getMaxX()) - x0,
                                        std::max(icon.getMaxY(), count.getMaxY()) - y0));
    }
    // A button whose feature is off is a null pointer and gets no entry. As the buttons come last,
    // leaving one out does not shift the targets' indices.
    if (scene->hud.inviteButton) parts.emplace_back("invite", box(scene->hud.inviteButton));
    if (scene->hud.phoneButton) parts.emplace_back("phone", box(scene->hud.phoneButton));
    if (scene->hud.moneyButton) parts.emplace_back("money", box(scene->hud.moneyButton));
    return parts;
}

// Builds a new level for each combination of 4 screens, 5 feature sets and 1 to 5 targets, 100 in
// total, and checks the rectangles from headUpParts against the screen edges, the board top and
// each other.
TEST_F(LevelFlowTest, TargetsMovesAndButtonsNeverOverlapWhateverTheScreenAndFeatures) {
    struct Features {
        const char* name;
        bool hongBao, invite, spin;
    };
    const Features featureSets[] = {
        {"all off", false, false, false}, {"all on", true, true, true}, {"invite only", false, true, false},
        {"phone only", false, false, true}, {"money only", true, false, false}};
    const char* kinds[] = {"FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple"};
    // Tall (19.5:9, 21:9), the design size, and short (16:9) screens.
    const engine::Size screens[] = {{1080, 2340}, {1080, 2520}, {1080, 2338}, {1080, 1920}};
    for (const engine::Size& screen : screens) {
        for (const Features& features : featureSets) {
            for (int count = 1; count <= 5; ++count) {
                SCOPED_TRACE(std::to_string(int(screen.height)) + " high, " + features.name + ", " +
                             std::to_string(count) + " targets");
                freshSandbox();
                // The frame size has to be set before play creates the scene, so that the display
                // is laid out for this screen.
                director()->setFrameSize(screen.width, screen.height);
                // Full function is on even for the "all off" set, so the three switches that
                // follow decide which buttons appear.
                AssistantUtils::setFullFunc(true);
                AssistantUtils::setGameHongBaoFunc(features.hongBao);
                AssistantUtils::setInviteHongBaoFunc(features.invite);
                AssistantUtils::setGameSpinFunc(features.spin);
                std::string target;
                // Puts a comma before each entry but the first: a count of 2 gives
                // "FishRed:100,FishGreen:100".
                for (int i = 0; i < count; ++i) target += std::string(i ? "," : "") + kinds[i] + ":100";
                board_test::LevelMap map = smallLevel(target);
                // smallLevel lists four kinds without FishPurple, which is the fifth target here,
                // so the element list is widened to match.
                map.properties["Element"] = "FishRed,FishGreen,FishBlue,FishYellow,FishPurple";
                // Nine rows of nine cells replace the small 5 by 4 grid, so the display is
                // measured above a larger board.
                map.grid.assign(9, "* * * * * * * * *");
                ASSERT_NE(play(0, map), nullptr);
                // The scene is already built, so the reset leaves its buttons as they are; the
                // expectations below see what the switches gave during play.
                AssistantUtils::resetFeatureSwitches();
                EXPECT_EQ(scene->hud.inviteButton != nullptr, features.invite);
                EXPECT_EQ(scene->hud.phoneButton != nullptr, features.spin);
                EXPECT_EQ(scene->hud.moneyButton != nullptr, features.hongBao);

                const float width = scene->getContentSize().width;
                const float boardTop = scene->layers.boardContainer->getBoundingBox().getMaxY();
                const auto parts = headUpParts(scene);
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    const auto& [name, box] = parts[i];
                    EXPECT_GE(box.getMinX(), 0.f) << name;
                    EXPECT_LE(box.getMaxX(), width) << name;
                    EXPECT_GT(box.getMinY(), boardTop) << name << " reaches into the board";
                    // Starting at i + 1 checks each pair once and keeps a part from being compared
                    // with itself.
                    for (std::size_t j = i + 1; j < parts.size(); ++j)
                        EXPECT_FALSE(box.intersectsRect(parts[j].second)) << name << " overlaps " << parts[j].first;
                }
                // The moves label stands above the target row.
                for (int i = 1; i <= count; ++i)
                    EXPECT_GT(parts.front().second.getMinY(), parts[std::size_t(i)].second.getMaxY()) << parts[i].first;
            }
        }
    }
    // The director is shared by the tests in this process, so the design size is put back for
    // those that follow.
    director()->setFrameSize(1080, 2338);
}

TEST_F(LevelFlowTest, ThePropsAndSettingsButtonsDoNothingOnceTheTargetsAreReached) {
    ASSERT_NE(play(), nullptr);
    engine::Node* anchor = scene->hud.propsButtons.at(PropsType::Anchor);
    // The ended state is tried first, while no dialog is open. In the other order the two dialogs
    // opened by the working buttons would still be there and the empty list could not match.
    for (bool ended : {true, false}) {
        scene->flow.levelEnded = ended;
        // Reading the sounds also takes them from the record, so the count below covers just the
        // two taps that follow.
        sounds();
        scene->settingBtnTouchUpInside(scene->hud.settingButton, PopupLayer::kTouchUpInside);
        scene->propsBtnTouchUpInside(anchor, PopupLayer::kTouchUpInside);
        EXPECT_EQ(count(sounds(), "click") > 0, !ended) << "ended " << ended;
        EXPECT_EQ(dialogs(), ended ? std::vector<std::string>{}
                                   : (std::vector<std::string>{"SettingLayer", "PropsUseLayer"}));
    }
}

TEST_F(LevelFlowTest, TheFloatingEnvelopeGoesWhenTheTargetsAreComplete) {
    ASSERT_NE(play(0, smallLevel("FishRed:10", "20")), nullptr);
    // Puts the envelope on the board directly, without the hand-over and its random draw.
    scene->placeEnvelopeButton(6);
    ASSERT_NE(scene->hud.envelopeButton, nullptr);
    // The extra reference keeps the node alive after the scene lets go of it, so its parent can
    // still be read at the end.
    const engine::RefPtr<engine::Node> envelope(scene->hud.envelopeButton);
    EXPECT_TRUE(scene->flow.envelopeOffered);
    EXPECT_EQ(envelope->getParent(), scene->layers.elementLayer);

    // Sets the target to 10 of 10 by hand instead of playing moves, then lets clearOver find it
    // complete while a move is marked as under way.
    scene->flow.targets.at(FishRed).realized = 10;
    scene->move.busy = true;
    scene->clearOver(false);
    // Waits at most 600 frames, 10 seconds of game time, and stops as soon as the envelope is
    // gone.
    for (int frame = 0; frame < 600 && scene->hud.envelopeButton != nullptr; ++frame) frames(1);
    EXPECT_EQ(scene->hud.envelopeButton, nullptr);
    EXPECT_EQ(envelope->getParent(), nullptr);
}

TEST_F(LevelFlowTest, ATapOnTheFloatingEnvelopeOpensTheFirstOrTheInLevelEnvelopeAndTakesItAway) {
    for (const float balance : {0.f, 8.88f}) {
        freshSandbox();
        // A balance of 0 goes with 0 envelopes, for which setMoney changes nothing. One envelope
        // of amount 0 would already go through changeHongBao.
        setMoney(balance, balance == 0.f ? 0 : 1);
        ASSERT_NE(play(), nullptr);
        scene->placeEnvelopeButton(0);
        const engine::RefPtr<engine::Node> envelope(scene->hud.envelopeButton);
        frames(120);  // it has popped up
        scene->hongbaoBtnTouchUpInside(envelope, PopupLayer::kTouchUpInside);
        EXPECT_EQ(scene->hud.envelopeButton, nullptr);
        EXPECT_EQ(envelope->getParent(), nullptr);
        // play clears the recorded sounds before it returns, so exactly one click means the tap
        // alone made it.
        EXPECT_EQ(count(sounds(), "click"), 1);
        EXPECT_EQ(dialogs(), std::vector<std::string>{balance == 0.f ? "NewbieHongBaoLayer" : "InGameHongBaoLayer"});
    }
}

TEST_F(LevelFlowTest, TheMoneyButtonShowsTheBalanceAndOpensTheCashScreen) {
    for (const bool featureOn : {false, true}) {
        SCOPED_TRACE(featureOn ? "feature on" : "feature off");
        freshSandbox();
        AssistantUtils::setFullFunc(featureOn);
        ASSERT_NE(play(), nullptr);
        // Switching the feature off after play leaves the existing button and label in place, and
        // the label is still expected to follow the balance.
        AssistantUtils::setFullFunc(false);
        if (featureOn) declineFirstEnvelope();
        EXPECT_EQ(scene->hud.moneyButton != nullptr, featureOn);
        if (!featureOn) {
            EXPECT_EQ(scene->hud.moneyLabel, nullptr);
            continue;
        }
        EXPECT_EQ(scene->hud.moneyLabel->getString(), VeskoLibrary::LocalLanguage::localizedFormat("MoneyWithUnit", 0.0));
        // No frame runs between the change and the check, so the label must be updated within the
        // call itself.
        AssistantUtils::changeHongBao(8.88f);
        EXPECT_EQ(scene->hud.moneyLabel->getString(), VeskoLibrary::LocalLanguage::localizedFormat("MoneyWithUnit", 8.88));
        // 8.88 + 95 = 103.88, which is shown as 99.99.
        AssistantUtils::changeHongBao(95.f);  // over the cap: the visible balance shows
        EXPECT_EQ(scene->hud.moneyLabel->getString(), VeskoLibrary::LocalLanguage::localizedFormat("MoneyWithUnit", 99.99));

        for (const bool ended : {true, false}) {
            scene->flow.levelEnded = ended;
            scene->cashBtnTouchUpInside(scene->hud.moneyButton, PopupLayer::kTouchUpInside);
            EXPECT_EQ(dialogs(), ended ? std::vector<std::string>{} : std::vector<std::string>{"CashLayer"});
        }
    }
}


TEST_F(LevelFlowTest, TheInviteButtonShowsWhileInvitesAreAllowedAndStartsTheInviteFlow) {
    ASSERT_NE(play(), nullptr);
    EXPECT_EQ(scene->hud.inviteButton, nullptr) << "invites are off without full function";

    freshSandbox();
    AssistantUtils::setFullFunc(true);
    ASSERT_NE(play(), nullptr);
    AssistantUtils::setFullFunc(false);
    declineFirstEnvelope();
    ASSERT_NE(scene->hud.inviteButton, nullptr);
    const auto worldY = [](engine::Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()).y; };
    // The two nodes are compared in world space, with the invite button 152 below the moves label.
    EXPECT_FLOAT_EQ(worldY(scene->hud.movesLabel) - worldY(scene->hud.inviteButton), 152.f);
    // One round of the attention loop (8 s): two shakes to -30 and 30, pulses to 1.25.
    float lowest = 0.f, highest = 0.f, largest = 1.f;
    // 480 frames of 1/60 s make up the 8 seconds. Keeping the extremes over the frames makes the
    // check independent of when in the loop each movement comes; the tolerances allow for a peak
    // that falls between two frames.
    for (int frame = 0; frame < 8 * 60; ++frame) {
        frames(1);
        lowest = std::min(lowest, scene->hud.inviteEnvelope->getRotation());
        highest = std::max(highest, scene->hud.inviteEnvelope->getRotation());
        largest = std::max(largest, scene->hud.inviteEnvelope->getScale());
    }
    EXPECT_NEAR(lowest, -30.f, 0.5f);
    EXPECT_NEAR(highest, 30.f, 0.5f);
    EXPECT_NEAR(largest, 1.25f, 0.01f);

    // Full function was switched off once the level was built, and is on again for the taps that
    // start the invite flow.
    AssistantUtils::setFullFunc(true);
    for (const bool ended : {true, false}) {
        scene->flow.levelEnded = ended;
        sounds();
        scene->inviteBtnTouchUpInside(scene->hud.inviteButton, PopupLayer::kTouchUpInside);
        EXPECT_EQ(count(sounds(), "click") > 0, !ended);
        // Not logged in: the flow starts with the login.
        EXPECT_EQ(dialogs(), ended ? std::vector<std::string>{} : std::vector<std::string>{"LoginLayer"});
    }
    AssistantUtils::setFullFunc(false);
}

}  // namespace
}  // namespace level_test
