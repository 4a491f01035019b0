// The in-level red envelope offered at a hand-over: the first-envelope dialog
// while the balance is 0, and with a balance an envelope floating onto a fish
// cell from the fifth move on, with an even chance drawn from the board's own
// random sequence; nothing with the feature off or no video ready.
#include "level/LevelFlowFixture.h"

#include <set>

#include "element/GameElement.h"
#include "engine/ui/Control.h"
#include "ui/HongBaoLayers.h"

namespace level_test {
namespace {

// A board with one known move: the green fish at (1, 2) swapped with the red
// one at (1, 3) lines up three reds in row 1.
board_test::LevelMap oneMoveLevel() {
    board_test::LevelMap map = smallLevel();
    map.grid = {"FishBlue FishYellow FishBlue FishYellow FishBlue",
                "FishYellow FishBlue FishYellow FishBlue FishYellow",
                "FishRed FishRed FishGreen FishRed FishBlue",
                "FishBlue FishYellow FishBlue FishYellow FishBlue"};
    return map;
}

// Two cells that hold no fish: a shell and an ice block.
board_test::LevelMap mixedLevel() {
    board_test::LevelMap map = smallLevel();
    map.grid = {"* * Shell * *", "* * * * *", "* IceBlock_1 * * *", "* * * * *"};
    return map;
}

class EnvelopeOfferTest : public LevelFlowTest {
protected:
    void TearDown() override {
        AssistantUtils::resetFeatureSwitches();
        LevelFlowTest::TearDown();
    }
    // Runs frames until the move under way has been handed back.
    void settle() {
        for (int frame = 0; frame < 1200 && scene->move.busy; ++frame) frames(1);
        ASSERT_FALSE(scene->move.busy);
    }
    // A hand-over after `used` moves of the level, with the board's random
    // sequence seeded with `seed` just before it.
    void handOver(int used, unsigned seed) {
        scene->flow.steps = scene->flow.initialSteps - used;
        scene->board.random.seed(seed);
        scene->autoTipsCheck();
    }
    // The cell whose centre the floating envelope stands on, or -1.
    int envelopeCell() const {
        if (scene->hud.envelopeButton == nullptr) return -1;
        for (const GameScene::Block& block : scene->board.blocks)
            if (block.position == scene->hud.envelopeButton->getPosition()) return block.index;
        return -1;
    }
};

TEST_F(EnvelopeOfferTest, AtABalanceOfZeroEveryHandOverOffersTheFirstEnvelope) {
    AssistantUtils::setFullFunc(true);
    ASSERT_NE(play(0, oneMoveLevel()), nullptr);
    // The first hand-over, after the start.
    declineFirstEnvelope();

    // After a move.
    scene->swapBlock(7, 8);
    settle();
    EXPECT_EQ(scene->flow.steps, scene->flow.initialSteps - 1);
    declineFirstEnvelope();

    // After a revive, still at 0: once more, and without a draw from the board's sequence.
    const std::minstd_rand before = scene->board.random;
    scene->gameRevive();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"NewbieHongBaoLayer"});
    EXPECT_TRUE(scene->board.random == before);
    EXPECT_FALSE(scene->flow.envelopeOffered);
    EXPECT_EQ(scene->hud.envelopeButton, nullptr);

    // A hand-over while that dialog is still open does not open a second one.
    scene->autoTipsCheck();
    EXPECT_EQ(dialogs(), std::vector<std::string>{"NewbieHongBaoLayer"});
}

TEST_F(EnvelopeOfferTest, WithABalanceAnEnvelopeFloatsOntoAFishCellFromTheFifthMoveOnAtAnEvenChance) {
    // The canonical draw of each seed's sequence (two outputs of the generator)
    // against one half.
    struct Case {
        unsigned seed;
        bool envelope;  // the draw: below 0.5
    };
    const Case cases[] = {{1, true},      {5, true},          {6, false},         {11, false},
                          {2024, true},   {77777, false},     {123456789, true},  {987654321, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        freshSandbox();
        setMoney(8.88f, 1);
        AssistantUtils::setFullFunc(true);
        ASSERT_NE(play(0, mixedLevel()), nullptr);
        EXPECT_TRUE(dialogs().empty());
        // Three moves used: nothing yet, and nothing is drawn.
        for (int used = 0; used <= 3; ++used) {
            handOver(used, c.seed);
            const std::minstd_rand after = scene->board.random;
            EXPECT_TRUE(after == std::minstd_rand(c.seed)) << used << " moves used";
            EXPECT_EQ(scene->hud.envelopeButton, nullptr);
        }
        handOver(4, c.seed);
        EXPECT_EQ(scene->flow.envelopeOffered, c.envelope);
        EXPECT_EQ(scene->hud.envelopeButton != nullptr, c.envelope);
        EXPECT_TRUE(dialogs().empty());
        if (!c.envelope) continue;
        const int cell = envelopeCell();
        ASSERT_GE(cell, 0);
        EXPECT_TRUE(GameScene::isFishElement(scene->board.blocks[static_cast<std::size_t>(cell)].element->getElementType()));
        EXPECT_EQ(scene->hud.envelopeButton->getParent(), scene->layers.elementLayer);
        EXPECT_EQ(scene->hud.envelopeButton->getLocalZOrder(), 8);
    }
}

TEST_F(EnvelopeOfferTest, OverManyHandOversHalfGetAnEnvelopeOnEveryFishCellAndNoOther) {
    setMoney(8.88f, 1);
    AssistantUtils::setFullFunc(true);
    ASSERT_NE(play(0, mixedLevel()), nullptr);
    std::set<int> fishCells;
    for (const GameScene::Block& block : scene->board.blocks)
        if (GameScene::isFishElement(block.element->getElementType())) fishCells.insert(block.index);
    ASSERT_EQ(fishCells.size(), 18u);

    std::set<int> chosen;
    int offered = 0;
    constexpr int kHandOvers = 2000;
    for (unsigned seed = 1; seed <= kHandOvers; ++seed) {
        // Each hand-over as the first of its level: the offer is made once per level.
        scene->flow.envelopeOffered = false;
        handOver(10, seed * 7919u);
        if (scene->hud.envelopeButton == nullptr) continue;
        ++offered;
        const int cell = envelopeCell();
        EXPECT_EQ(fishCells.count(cell), 1u) << "cell " << cell;
        chosen.insert(cell);
        scene->sceneButtons.unbind(dynamic_cast<engine::Control*>(scene->hud.envelopeButton));
        scene->hud.envelopeButton->removeFromParent();
        scene->hud.envelopeButton = nullptr;
    }
    // Binomial(2000, 0.5): more than 6 standard deviations from 1000 is a fault.
    EXPECT_NEAR(offered, kHandOvers / 2, 140);
    EXPECT_EQ(chosen, fishCells);
}

TEST_F(EnvelopeOfferTest, TheFloatingEnvelopePopsInOpensTheInLevelEnvelopeWhenTappedAndComesOncePerLevel) {
    setMoney(8.88f, 1);
    AssistantUtils::setFullFunc(true);
    ASSERT_NE(play(0, mixedLevel()), nullptr);
    handOver(4, 1);
    ASSERT_NE(scene->hud.envelopeButton, nullptr);
    EXPECT_FLOAT_EQ(scene->hud.envelopeButton->getScale(), 0.f);
    // It pops to 1.5, 0.6 and 1 in 0.2 s each.
    frames(12);
    EXPECT_NEAR(scene->hud.envelopeButton->getScale(), 1.5f, 0.01f);
    frames(12);
    EXPECT_NEAR(scene->hud.envelopeButton->getScale(), 0.6f, 0.01f);
    frames(12);
    EXPECT_NEAR(scene->hud.envelopeButton->getScale(), 1.f, 0.01f);
    frames(120);

    const engine::RefPtr<engine::Node> envelope(scene->hud.envelopeButton);
    ASSERT_TRUE(scene->sceneButtons.invoke("hongbaoBtnTouchUpInside", 0, scene));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"InGameHongBaoLayer"});
    EXPECT_EQ(scene->hud.envelopeButton, nullptr);
    EXPECT_EQ(envelope->getParent(), nullptr);
    EXPECT_FALSE(scene->sceneButtons.has("hongbaoBtnTouchUpInside"));
    top<PopupLayer>()->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);

    // Offered once in the level: a later hand-over with a winning draw brings none.
    handOver(6, 1);
    EXPECT_EQ(scene->hud.envelopeButton, nullptr);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(EnvelopeOfferTest, NothingWithTheFeatureOffOrNoVideoReadyAndAVideoIsAskedFor) {
    for (const bool featureOn : {false, true}) {
        for (const float balance : {0.f, 8.88f}) {
            SCOPED_TRACE(std::string(featureOn ? "no video" : "feature off") + ", balance " + std::to_string(balance));
            freshSandbox();
            setMoney(balance, balance == 0.f ? 0 : 1);
            AssistantUtils::setFullFunc(featureOn);
            AssistantUtils::setGameHongBaoFunc(true);
            if (featureOn) bridge().setVideoFill(false);
            ASSERT_NE(play(0, mixedLevel()), nullptr);
            bridge().clearCalls();
            handOver(4, 1);
            EXPECT_TRUE(dialogs().empty());
            EXPECT_EQ(scene->hud.envelopeButton, nullptr);
            EXPECT_FALSE(scene->flow.envelopeOffered);
            EXPECT_EQ(bridge().callCount("videoLoad"), featureOn ? 1 : 0);
        }
    }
    // The money features on but the game's envelopes switched off.
    freshSandbox();
    setMoney(8.88f, 1);
    AssistantUtils::setFullFunc(true);
    AssistantUtils::setGameHongBaoFunc(false);
    ASSERT_NE(play(0, mixedLevel()), nullptr);
    handOver(4, 1);
    EXPECT_EQ(scene->hud.envelopeButton, nullptr);
}

}  // namespace
}  // namespace level_test
