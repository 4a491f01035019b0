// How a fire stack looks while some of its parts have burnt: the 2 x 2 piece
// stays drawn over all four cells, and a burnt part shows the glowing stack
// under it instead of an empty cell.
#include <gtest/gtest.h>

#include "board/hits/HitsFixture.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace board_test {
namespace {

// The share of the pixels around a cell's centre (a square of 80 x 80 units)
// that are warm (more red than blue): the stack's rock and embers, not the
// blue cell tile or the water behind the board.
double warmShare(const engine::Canvas& canvas, const engine::Vec2& world) {
    int warm = 0, total = 0;
    const int cx = int(world.x), cy = canvas.height() - int(world.y);
    for (int y = cy - 40; y < cy + 40; ++y)
        for (int x = cx - 40; x < cx + 40; ++x) {
            const engine::Color4B c = canvas.pixel(x, y);
            ++total;
            if (int(c.r) >= int(c.b) + 10) ++warm;
        }
    return double(warm) / total;
}

TEST_F(HitsTest, FireStackWithBurntPartsIsStillDrawnOverItsFourCells) {
    ASSERT_NE(start(levelMap({
                  "FishGreen FishBlue  FishGreen",
                  "FishBlue  FishGreen FishBlue",
                  "FireStack FishBlue  FishGreen",
              })),
              nullptr);
    // The two upper parts burn, as a match beside them burns them.
    hit(1, 0, true);
    hit(1, 1, true);
    runUntilRest();
    ASSERT_FALSE(block(1, 0).element->isVisible());
    ASSERT_FALSE(block(1, 1).element->isVisible());
    ASSERT_EQ(scene->board.fireStacks.size(), 1u);

    const engine::Size frame = engine::Director::getInstance()->getFrameSize();
    engine::Canvas canvas(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    renderer.clearAndRender(scene, {0, 0, 0, 255});
    for (auto [row, col] : {std::pair{1, 0}, {1, 1}, {0, 0}, {0, 1}}) {
        SCOPED_TRACE("cell row " + std::to_string(row) + " col " + std::to_string(col));
        const engine::Vec2 centre = scene->layers.boardLayer->convertToWorldSpace(block(row, col).position);
        EXPECT_GT(warmShare(canvas, centre), 0.6);
    }
    // A plain fish cell beside it is not mistaken for the stack.
    EXPECT_LT(warmShare(canvas, scene->layers.boardLayer->convertToWorldSpace(block(0, 2).position)), 0.3);
}

}  // namespace
}  // namespace board_test
