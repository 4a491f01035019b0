// The rating prompt at level start: due a day after the first check, it opens
// before the first move and play starts when it closes, whatever was chosen.
#include "level/LevelFlowFixture.h"

#include <cstdint>

#include "engine/platform/Seams.h"
#include "ui/NeedRateLayer.h"

namespace level_test {
namespace {

class RatingPromptTest : public LevelFlowTest {
protected:
    void SetUp() override {
        LevelFlowTest::SetUp();
        engine::seams::setWallClock([this] { return now; });
    }
    void TearDown() override {
        engine::seams::setWallClock({});
        LevelFlowTest::TearDown();
    }
    // Starts level 0 and runs its start sequence until the prompt shows or the
    // first move is handed over.
    void start() {
        sandbox->install(1, smallLevel());
        scene = GameScene::create(0, false);
        ASSERT_NE(scene, nullptr);
        director()->runWithScene(scene);
        for (int frame = 0; frame < 3600; ++frame) {
            frames(1);
            if (scene->introductionLayer != nullptr) tap(5.f, 5.f);
            if (top<NeedRateLayer>() != nullptr || (scene->flow.playReady && !scene->move.busy)) break;
        }
    }

    int64_t now = 1'800'000'000;
};

TEST_F(RatingPromptTest, ItOpensBeforeTheFirstMoveOnceADayHasPassed) {
    start();
    EXPECT_TRUE(dialogs().empty()) << "the first check only notes the time";
    ASSERT_TRUE(scene->flow.playReady);

    now += 86400;
    director()->reset();
    start();
    EXPECT_TRUE(dialogs().empty()) << "a day to the second is not yet more than a day";

    now += 1;
    director()->reset();
    start();
    ASSERT_EQ(dialogs(), std::vector<std::string>{"NeedRateLayer"});
    frames(120);
    EXPECT_FALSE(scene->flow.playReady) << "no move while the prompt is open";
    const GameScene::Block& cell = scene->board.blocks.at(0);
    const engine::Vec2 at = scene->layers.elementLayer->convertToWorldSpace(cell.position);
    tap(at.x, at.y);
    EXPECT_EQ(scene->move.selectedIndex, -1);

    ASSERT_TRUE(top<NeedRateLayer>()->invokeHandler("closeBtnTouchUpInside"));
    for (int frame = 0; frame < 3600 && !(scene->flow.playReady && !scene->move.busy); ++frame) frames(1);
    EXPECT_TRUE(scene->flow.playReady && !scene->move.busy) << "play starts when the prompt closes";
    tap(at.x, at.y);
    EXPECT_EQ(scene->move.selectedIndex, 0);

    // Answered for this version: the next level starts at once.
    director()->reset();
    start();
    EXPECT_TRUE(dialogs().empty());
}

}  // namespace
}  // namespace level_test
