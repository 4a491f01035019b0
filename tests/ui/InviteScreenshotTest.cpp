// The two invite windows and the share picture drawn by the software renderer
// into build/screenshots/ (full size, and half size as shown in the README):
// the envelope panel is red with the add pictures in its empty slots, the bar
// towards the withdrawal is filled as far as the money goes, and the QR code
// stands on the share picture's lower right.
#include <string>
#include <vector>

#include "PlainSceneFixture.h"
#include "ScreenshotSupport.h"
#include "engine/network/NetTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/platform/FileUtils.h"
#include "support/TlsTestServer.h"
#include "ui/InviteLayers.h"

namespace ui_test {
namespace {

class InviteScreenshotTest : public PlainSceneTest {
protected:
    void SetUp() override {
        PlainSceneTest::SetUp();
        ASSERT_TRUE(game.ok());
        AssistantUtils::setUserCode("8123456789012345678");
        AssistantUtils::setUserName("Ann Lee");
    }
    // Draws the node (the running scene unless given) at `size` (the screen's unless given).
    engine::Canvas shoot(const std::string& name, engine::Node* node = nullptr, engine::Size size = {}) {
        return screenshot_support::shoot(node != nullptr ? node : scene,
                                         size.width > 0.f ? size : director()->getWinSize(), name);
    }
    static engine::Color4B pixelAt(const engine::Canvas& canvas, const engine::Node* node, engine::Vec2 local) {
        return screenshot_support::pixelAt(canvas, node, local);
    }
    static std::vector<InviteInfo> someFriends() {
        return {{"Mia", "", 3.2f, true},   {"Noah", "", 5.8f, true},  {"Lin", "", 0.f, false},
                {"Oskar", "", 0.f, false}, {"Pia", "", 4.1f, true},   {"Quan", "", 2.5f, true},
                {"Rafael", "", 6.3f, true}, {"Sun", "", 0.f, false}};
    }

    servertest::GameServerStandIn game{
        [](const nettest::ServedRequest&) { return servertest::httpReply(R"({"error": "no"})"); }};
};

TEST_F(InviteScreenshotTest, TheEnvelopePanelShowsItsSlots) {
    AssistantUtils::setInviteHongBao(12.3f);
    Invite1Layer* window = Invite1Layer::create({{"Mia", "", 3.2f, true}, {"Lin", "", 0.f, false}});
    ASSERT_NE(window, nullptr);
    scene->addChild(window);
    frames(2);
    const engine::Canvas canvas = shoot("invite-small");
    const engine::Color4B panel = pixelAt(canvas, window->panel(), engine::Vec2(60.f, 900.f));
    EXPECT_GT(panel.r, 150) << "red panel";
    EXPECT_LT(panel.g, 90);
    // Slot 3 is empty: the add picture (violet) at its middle.
    const engine::Color4B add = pixelAt(canvas, window->slots()[3], engine::Vec2(20.f, 80.f));
    EXPECT_GT(add.b, add.g + 40) << int(add.r) << "," << int(add.g) << "," << int(add.b);
}

TEST_F(InviteScreenshotTest, TheFullWindowFillsItsBarAsFarAsTheMoneyGoes) {
    AssistantUtils::setInviteHongBao(62.5f);
    Invite2Layer* window = Invite2Layer::create(someFriends());
    ASSERT_NE(window, nullptr);
    scene->addChild(window);
    ASSERT_TRUE(nettest::stepUntil([&] { return window->cashButton()->isVisible(); }));
    frames(2);
    const engine::Canvas canvas = shoot("invite-full");
    // The bar (800 wide) is yellow at a quarter and not at nine tenths.
    const engine::Node* bar = window->progressBar();
    const engine::Color4B filled = pixelAt(canvas, bar, engine::Vec2(200.f, 15.f));
    const engine::Color4B empty = pixelAt(canvas, bar, engine::Vec2(720.f, 15.f));
    EXPECT_GT(filled.r, 200);
    EXPECT_GT(filled.g, 170);
    EXPECT_LT(empty.g, 120) << int(empty.r) << "," << int(empty.g) << "," << int(empty.b);
}

TEST_F(InviteScreenshotTest, TheSharePictureCarriesTheQrCodeAtItsLowerRight) {
    const std::string path = InviteChooseLayer::saveSharePicture("share.png");
    ASSERT_FALSE(path.empty());
    engine::Sprite* picture = engine::Sprite::create(path);
    ASSERT_NE(picture, nullptr);
    const engine::Size size = picture->getContentSize();
    picture->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    engine::Node* holder = engine::Node::create();
    holder->addChild(picture);
    const engine::Canvas canvas = shoot("invite-share", holder, size);
    // The QR node's white border starts at (width - 300, 65); its finder pattern's corner is dark.
    const engine::Color4B border = pixelAt(canvas, holder, engine::Vec2(size.width - 296.f, 69.f));
    const float side = AssistantUtils::getQRNode(InviteChooseLayer::inviteLink(), "")->getContentSize().width;
    const engine::Color4B corner = pixelAt(canvas, holder, engine::Vec2(size.width - 288.f, 65.f + side - 12.f));
    EXPECT_EQ(border, engine::Color4B(255, 255, 255, 255));
    EXPECT_LT(corner.r + corner.g + corner.b, 60);

    InviteChooseLayer* sheet = InviteChooseLayer::create();
    scene->addChild(sheet);
    frames(2);
    shoot("invite-choose");
}

}  // namespace
}  // namespace ui_test
