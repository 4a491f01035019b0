// The QR node (its size, colours and upright orientation) and the share
// picture: drawn off screen, saved as "share.png", read back by zbarimg
// (zbar-tools) as exactly the invite link, and handed to the WeChat share.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PlainSceneFixture.h"
#include "engine/nodes/DrawNode.h"
#include "engine/platform/FileUtils.h"
#include "support/Zbar.h"
#include "ui/InviteLayers.h"

namespace ui_test {
namespace {

using testsupport::zbarRead;

// Whether the module whose lower-left corner is at (x, y) of the node is drawn dark.
bool darkAt(const engine::DrawNode* node, float x, float y) {
    bool dark = false;
    for (const auto& shape : node->getPrimitives())
        if (shape.kind == engine::DrawNode::Primitive::Kind::SolidRect && shape.points[0].x == x &&
            shape.points[0].y == y && shape.points[2].x == x + 8.f)
            dark = shape.fillColor.r < 0.5f || shape.fillColor.g < 0.5f || shape.fillColor.b < 0.5f;
    return dark;
}

// The 7 x 7 finder ring whose top-left module is (column, row) counted from the symbol's top left.
bool finderRingAt(const engine::DrawNode* node, int n, int column, int row) {
    for (int i = 0; i < 7; ++i) {
        for (const auto& [c, r] : {std::pair{column + i, row}, {column + i, row + 6}, {column, row + i}, {column + 6, row + i}})
            if (!darkAt(node, 8.f * float(c) + 8.f, 8.f * float(n - 1 - r) + 8.f)) return false;
    }
    return true;
}

using InviteShare = PlainSceneTest;

TEST_F(InviteShare, TheQrNodeIsEightUnitsAModuleWithABorderAndStandsUpright) {
    auto* node = dynamic_cast<engine::DrawNode*>(AssistantUtils::getQRNode("HELLO WORLD", ""));
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getContentSize().width, 184.f) << "21 modules";
    const auto& shapes = node->getPrimitives();
    ASSERT_EQ(shapes.size(), 1u + 21u * 21u);
    EXPECT_EQ(shapes[0].points[2], engine::Vec2(184.f, 184.f)) << "the white square first";
    // Finder patterns at the top left, top right and bottom left, none at the bottom right.
    EXPECT_TRUE(finderRingAt(node, 21, 0, 0));
    EXPECT_TRUE(finderRingAt(node, 21, 14, 0));
    EXPECT_TRUE(finderRingAt(node, 21, 0, 14));
    EXPECT_FALSE(finderRingAt(node, 21, 14, 14));

    auto* red = dynamic_cast<engine::DrawNode*>(AssistantUtils::getQRNode("HELLO WORLD", "ff:0:80"));
    ASSERT_NE(red, nullptr);
    // The top-left module (a finder corner) is dark, in the given colour.
    const auto& corner = red->getPrimitives()[1];
    EXPECT_EQ(corner.points[0], engine::Vec2(8.f, 168.f));
    EXPECT_FLOAT_EQ(corner.fillColor.r, 1.f);
    EXPECT_FLOAT_EQ(corner.fillColor.g, 0.f);
    EXPECT_FLOAT_EQ(corner.fillColor.b, 128.f / 255.f);

    EXPECT_EQ(AssistantUtils::getQRNode("", ""), nullptr);
    EXPECT_EQ(AssistantUtils::getQRNode(std::string(8000, '7'), ""), nullptr) << "beyond version 40";
}

TEST_F(InviteShare, TheSharePictureScansAsTheInviteLinkAndGoesToTheChosenShare) {
    const std::string savedUrl = AssistantUtils::getServerUrl();
    AssistantUtils::setServerUrl("https://play.pebblix.test:8443");
    AssistantUtils::setUserCode("8123456789012345678");
    AssistantUtils::setUserName("Ann");
    const std::string link = "https://play.pebblix.test:8443/pebblix/invite.do?c=8123456789012345678";
    EXPECT_EQ(InviteChooseLayer::inviteLink(), link);

    std::vector<std::pair<std::string, bool>> told;
    bridge().setShareListener([&told](const std::string& text, bool chat) { told.emplace_back(text, chat); });
    for (int tag : {1, 0}) {
        SCOPED_TRACE(tag);
        const engine::RefPtr<InviteChooseLayer> chooser(InviteChooseLayer::create());
        ASSERT_NE(chooser.get(), nullptr);
        scene->addChild(chooser.get());
        frames(1);
        clicks();
        bridge().clearCalls();
        ASSERT_EQ(chooser->handlerButtonCount("inviteBtnTouchUpInside"), 2u);
        ASSERT_TRUE(chooser->invokeHandler("inviteBtnTouchUpInside", static_cast<std::size_t>(tag)));
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(chooser->getParent(), nullptr) << "the chooser closes after sharing";

        const std::string path = engine::FileUtils::getInstance()->getWritablePath() + "share.png";
        ASSERT_TRUE(engine::FileUtils::getInstance()->isFileExist(path));
        ASSERT_EQ(bridge().callCount("wechatShare"), 1);
        const auto call = *std::find_if(bridge().calls().begin(), bridge().calls().end(),
                                        [](const auto& c) { return c.method == "wechatShare"; });
        ASSERT_EQ(call.arguments.size(), 2u);
        EXPECT_EQ(std::get<std::string>(call.arguments[0]), path);
        EXPECT_EQ(std::get<bool>(call.arguments[1]), tag == 0) << "tag 0 is the chat, tag 1 the timeline";
        EXPECT_EQ(zbarRead(path), link);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), std::make_pair(path, tag == 0)) << "the runner is told where the picture is";
    }
    bridge().setShareListener(nullptr);
    AssistantUtils::setServerUrl(savedUrl);
}

}  // namespace
}  // namespace ui_test
