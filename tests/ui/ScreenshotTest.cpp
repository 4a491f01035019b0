// The level select, the settings window, the envelopes and the cash screen
// drawn by the software renderer: the tile pictures stand where the layout
// puts them (open tiles blue, locked ones grey), the envelope panel is red,
// the chosen amount looks chosen, and the pictures are written to
// build/screenshots/ (full size, and half size as shown in the README).
#include "ui/ScreensFixture.h"
#include "ui/ScreenshotSupport.h"

#include <filesystem>
#include <tuple>

#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/EditBox.h"
#include "ui/CashLayer.h"
#include "ui/InviteCashLayer.h"
#include "ui/HongBaoLayers.h"
#include "ui/LevelSelectLayer.h"
#include "ui/PellControlSwitch.h"
#include "ui/SettingLayer.h"

namespace level_test {
namespace {

class ScreenshotTest : public ScreensTest {
protected:
    // Draws the running scene and writes it under build/screenshots/.
    engine::Canvas shoot(const std::string& name) {
        return screenshot_support::shoot(scene, director()->getWinSize(), name);
    }
    static engine::Color4B pixelAt(const engine::Canvas& canvas, const engine::Node* node, engine::Vec2 local) {
        return screenshot_support::pixelAt(canvas, node, local);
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
    scene->addChild(layer);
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
    // Opened as the player opens it, from the gear on the top bar.
    scene->settingBtnTouchUpInside(scene->hud.settingButton, PopupLayer::kTouchUpInside);
    auto* screen = top<SettingLayer>();
    ASSERT_NE(screen, nullptr);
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

TEST_F(ScreenshotTest, TheEnvelopesAndTheCashScreenDrawTheirMoney) {
    // The first envelope: its amount in the middle of the red panel.
    NewbieHongBaoLayer* first = NewbieHongBaoLayer::create();
    ASSERT_NE(first, nullptr);
    scene->addChild(first);
    frames(4 * 60 + 10);  // the close button has faded in
    engine::Canvas canvas = shoot("newbie-envelope");
    const engine::Color4B panel = pixelAt(canvas, first->amountLabel()->getParent(), engine::Vec2(486.f, 420.f));
    EXPECT_GT(panel.r, panel.g + 60) << int(panel.r) << "," << int(panel.g) << "," << int(panel.b);
    EXPECT_FALSE(first->amountLabel()->getGlyphs().empty());
    first->removeFromParent();

    // The opened envelope after a few envelopes.
    AssistantUtils::changeHongBao(8.88f);
    AssistantUtils::changeHongBao(0.42f);
    PassHongBaoOpenLayer* opened = PassHongBaoOpenLayer::create();
    ASSERT_NE(opened, nullptr);
    scene->addChild(opened);
    frames(2);
    canvas = shoot("opened-envelope");
    EXPECT_EQ(opened->balanceLabel()->getString(), "9.30");
    opened->removeFromParent();

    CashLayer* cash = CashLayer::create();
    ASSERT_NE(cash, nullptr);
    scene->addChild(cash);
    frames(2);
    canvas = shoot("cash-screen");
    // The selected amount shows its own picture, the others theirs.
    const auto middle = [&](engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return pixelAt(canvas, node, engine::Vec2(size.width * 0.1f, size.height / 2));
    };
    const engine::Color4B selected = middle(cash->amountButtons()[0]);
    const engine::Color4B other = middle(cash->amountButtons()[1]);
    EXPECT_NE(std::make_tuple(selected.r, selected.g, selected.b), std::make_tuple(other.r, other.g, other.b));
    cash->removeFromParent();

    // The withdrawal of invite money: three boxes with their typed texts.
    InviteCashLayer* withdrawal = InviteCashLayer::create();
    ASSERT_NE(withdrawal, nullptr);
    scene->addChild(withdrawal);
    const char* typed[] = {"ann.lee@example.com", "Ann Lee", "13800138000"};
    for (std::size_t i = 0; i < withdrawal->inputBoxes().size() && i < 3; ++i) withdrawal->inputBoxes()[i]->setText(typed[i]);
    frames(2);
    canvas = shoot("invite-cash");
    // Each box shows its violet frame where the layout puts it, and the typed text in white inside.
    for (engine::EditBox* box : withdrawal->inputBoxes()) {
        const engine::Size size = box->getContentSize();
        const engine::Color4B edge = pixelAt(canvas, box, engine::Vec2(3.f, size.height / 2));
        EXPECT_GT(edge.b, edge.r + 40) << int(edge.r) << "," << int(edge.g) << "," << int(edge.b);
        int bright = 0;
        for (float x = 40.f; x < 200.f; x += 1.f)
            bright += pixelAt(canvas, box, engine::Vec2(x, size.height / 2)).g > 200 ? 1 : 0;
        EXPECT_GT(bright, 5) << "no text drawn in the box";
    }
}

}  // namespace
}  // namespace level_test
