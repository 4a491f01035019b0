// The target panel at level start: it keeps every touch from the board and
// calls back exactly once, after every picture has landed on its icon.
#include "level/LevelFlowFixture.h"

#include "ui/TargetLayer.h"

namespace level_test {
namespace {

// Follows a level's opening: the target panel shows the goals, flies their pictures to the icons
// at the top and then lets play begin. The first test adds a panel by hand and taps the board
// every frame until the callback, which records where the pictures landed. The second lets a new
// scene run its own opening and notes the order of its stages.
TEST_F(LevelFlowTest, TheTargetPanelSwallowsTouchesAndCallsBackOnceAfterTheFlights) {
    ASSERT_NE(play(0, smallLevel("FishRed:10,FishGreen:5,FishBlue:3")), nullptr);
    int calls = 0;
    std::vector<engine::Vec2> landedAt;
    std::vector<float> landedScale;
    // The lambda reads panel by reference, so it may run only after create has returned and filled
    // the variable.
    TargetLayer* panel = TargetLayer::create(scene, [&] {
        ++calls;
        for (engine::Node* sprite : panel->targetSprites()) {
            landedAt.push_back(sprite->getParent()->convertToWorldSpace(sprite->getPosition()));
            landedScale.push_back(sprite->getScale());
        }
    });
    ASSERT_NE(panel, nullptr);
    // The panel leaves the scene when it is done; this reference keeps it alive for the getParent
    // check below.
    const engine::RefPtr<TargetLayer> keep(panel);
    scene->addChild(panel, 999);
    ASSERT_EQ(panel->targetSprites().size(), 3u);
    for (const auto& [kind, target] : scene->flow.targets) EXPECT_FALSE(target.icon->isVisible());

    const engine::Vec2 cell = scene->layers.elementLayer->convertToWorldSpace(scene->board.blocks.at(0).position);
    bool gameStartPlayed = false;
    // Ends at the callback, or after 120 frames if it never comes, so a lost callback fails
    // instead of hanging.
    for (int frame = 0; frame < 120 && calls == 0; ++frame) {
        tap(cell.x, cell.y);
        EXPECT_EQ(scene->move.selectedIndex, -1) << "frame " << frame;
        frames(1);
        // Remembered across frames, because the sound may come in any one of them.
        gameStartPlayed = gameStartPlayed || count(sounds(), "gamestart") > 0;
    }
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(gameStartPlayed);
    std::size_t i = 0;
    // Relies on the panel listing its sprites in the order of this map, so that entry i of both
    // lists belongs to the same target.
    for (const auto& [kind, target] : scene->flow.targets) {
        const engine::Vec2 icon = target.icon->getParent()->convertToWorldSpace(target.icon->getPosition());
        EXPECT_NEAR(landedAt[i].x, icon.x, 0.01f) << "target " << i;
        EXPECT_NEAR(landedAt[i].y, icon.y, 0.01f) << "target " << i;
        EXPECT_FLOAT_EQ(landedScale[i], 0.8f);
        EXPECT_TRUE(target.icon->isVisible());
        ++i;
    }
    EXPECT_EQ(panel->getParent(), nullptr);
    frames(60);
    EXPECT_EQ(calls, 1);
    // The same tap now selects block 0, which shows that the earlier ones hit a block and were
    // held back by the panel.
    tap(cell.x, cell.y);
    EXPECT_EQ(scene->move.selectedIndex, 0);
}

TEST_F(LevelFlowTest, ALevelStartsWithTheTargetPanelThenTheSpecialPropThenPlay) {
    board_test::LevelMap map = smallLevel();
    map.properties["Props"] = "Hammer";
    sandbox->install(1, map);
    scene = GameScene::create(0, true);
    ASSERT_NE(scene, nullptr);
    director()->runWithScene(scene);
    frames(1);
    ASSERT_NE(scene->hud.targetPanel, nullptr);
    EXPECT_FALSE(scene->flow.targets.at(FishRed).icon->isVisible());

    // What shows, frame by frame, in the order it first shows.
    std::vector<std::string> seen{"panel"};
    for (int frame = 0; frame < 3600 && !(scene->flow.playReady && !scene->move.busy); ++frame) {
        frames(1);
        // The panel takes precedence over the special prop, and that over play. A gap between two
        // stages gives null and is not recorded.
        const char* now = scene->hud.targetPanel != nullptr         ? "panel"
                          : scene->props.specialPropsLayer != nullptr ? "special prop"
                          : scene->flow.playReady                    ? "play"
                                                                : nullptr;
        // Only a change of stage is added, so a stage that came back would show up as an extra
        // entry.
        if (now != nullptr && seen.back() != now) seen.emplace_back(now);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"panel", "special prop", "play"}));
    EXPECT_TRUE(scene->flow.targets.at(FishRed).icon->isVisible());
}

}  // namespace
}  // namespace level_test
