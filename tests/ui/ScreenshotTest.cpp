// The level select and the settings window drawn by the software renderer: the
// tile pictures stand where the layout puts them (open tiles blue, locked ones
// grey), and the pictures are written to build/screenshots/ (full size, and
// half size as shown in the README).
#include "ui/ScreensFixture.h"

#include <filesystem>

#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/ui/PageView.h"
#include "ui/LevelSelectLayer.h"
#include "ui/PellControlSwitch.h"
#include "ui/SettingLayer.h"

namespace level_test {
namespace {

// Where the level scene's dialogs stand: over its props bar and backdrop.
constexpr int kAboveTheDisplay = 1000;

class ScreenshotTest : public ScreensTest {
protected:
    // Draws the running scene over black at full size and writes it, and a
    // half-size copy, under build/screenshots/.
    engine::Canvas shoot(const std::string& name) {
        const engine::Size size = director()->getWinSize();
        engine::Canvas canvas(int(size.width), int(size.height));
        engine::Renderer renderer(canvas);
        renderer.clearAndRender(scene, engine::Color4B(0, 0, 0, 255));

        engine::Canvas half(int(size.width) / 2, int(size.height) / 2);
        engine::Renderer halfRenderer(half);
        halfRenderer.setWorldToTarget(
            engine::Renderer::fitWorld(engine::Rect(0.f, 0.f, size.width, size.height), half.width(), half.height()));
        halfRenderer.clearAndRender(scene, engine::Color4B(0, 0, 0, 255));

        const std::string folder = std::string(PEBBLIX_BINARY_DIR) + "/screenshots/";
        std::filesystem::create_directories(folder);
        std::string error;
        EXPECT_TRUE(engine::PngFile::write(folder + name + ".png", canvas, &error)) << error;
        EXPECT_TRUE(engine::PngFile::write(folder + name + "-half.png", half, &error)) << error;
        return canvas;
    }
    // The pixel under a point of a node (in the node's space).
    static engine::Color4B pixelAt(const engine::Canvas& canvas, const engine::Node* node, engine::Vec2 local) {
        const engine::Vec2 world = node->convertToWorldSpace(local);
        return canvas.pixel(int(world.x), canvas.height() - 1 - int(world.y));
    }
    // Blue: the open tile's picture; grey: the locked one's.
    static bool looksOpen(const engine::Color4B& c) { return c.b > 180 && c.b - c.r > 100; }
    static bool looksLocked(const engine::Color4B& c) { return c.b < 160 && c.b - c.r < 60 && c.r > 60; }
};

TEST_F(ScreenshotTest, TheLevelSelectDrawsEachTileWhereTheLayoutPutsIt) {
    for (int i = 0; i < 12; ++i) AssistantUtils::levelPass();
    AssistantUtils::setPlayLevel(12);
    LevelSelectLayer* layer = LevelSelectLayer::create();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer, kAboveTheDisplay);
    frames(2);
    ASSERT_EQ(layer->pageView()->getCurrentPageIndex(), 1);
    const engine::Canvas canvas = shoot("level-select");

    // Page 1 holds the level indices 9 .. 17; up to 12 are open.
    for (int level = 9; level < 18; ++level) {
        SCOPED_TRACE(level);
        engine::Node* tile = layer->tile(level);
        const engine::Size size = tile->getContentSize();
        // The tile's body, left of its number.
        const engine::Color4B body = pixelAt(canvas, tile, engine::Vec2(size.width * 0.15f, size.height * 0.5f));
        EXPECT_TRUE(level <= 12 ? looksOpen(body) : looksLocked(body))
            << int(body.r) << "," << int(body.g) << "," << int(body.b);
    }
    // The neighbouring pages lie outside the clip: the box around the page shows no tile.
    engine::Node* page = layer->pageView();
    const engine::Color4B right = pixelAt(canvas, page, engine::Vec2(page->getContentSize().width + 40.f, 400.f));
    EXPECT_FALSE(looksOpen(right) || looksLocked(right)) << int(right.r) << "," << int(right.g) << "," << int(right.b);
}

TEST_F(ScreenshotTest, TheSettingsWindowDrawsItsSwitchesInTheirStates) {
    AssistantUtils::setFullFunc(true);
    AssistantUtils::setGameHongBaoFunc(true);
    AssistantUtils::setInviteHongBaoFunc(true);
    AssistantUtils::setUserCode("U123");
    AssistantUtils::setUserName("Pebbles");
    AssistantUtils::setInviteHongBao(12.5f);
    AssistantUtils::setSoundAvailable(false);
    SettingLayer* screen = SettingLayer::create();
    ASSERT_NE(screen, nullptr);
    scene->addChild(screen, kAboveTheDisplay);
    frames(2);
    const engine::Canvas canvas = shoot("settings");
    // The music switch is on (green background), the sound switch off (dark
    // blue); the background is seen at the end away from the thumb.
    const auto background = [&](PellControlSwitch* control) {
        const engine::Size size = control->getContentSize();
        return pixelAt(canvas, control, engine::Vec2(control->isOn() ? 12.f : size.width - 12.f, size.height / 2));
    };
    const engine::Color4B on = background(screen->musicSwitch());
    const engine::Color4B off = background(screen->soundSwitch());
    EXPECT_GT(on.g, on.r + 40) << int(on.r) << "," << int(on.g) << "," << int(on.b);
    EXPECT_GT(off.b, off.g + 20) << int(off.r) << "," << int(off.g) << "," << int(off.b);
}

}  // namespace
}  // namespace level_test
