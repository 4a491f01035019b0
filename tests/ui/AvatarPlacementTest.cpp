// The player's avatar stands centred on its place in every dialog that shows
// it: (486, 1046) on the red-envelope panels and the invite panel, the middle
// of the settings window under its title.
#include <functional>
#include <string>

#include "PlainSceneFixture.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "ui/HongBaoLayers.h"
#include "ui/InviteLayers.h"
#include "ui/SettingLayer.h"

namespace ui_test {
namespace {

// The first avatar node under `node`: a clipped picture with the ring "user-fg.png" over it.
engine::Node* findAvatar(engine::Node* node) {
    const engine::SpriteFrame* ring = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("user-fg.png");
    bool clipped = false;
    bool ringed = false;
    for (engine::Node* child : node->getChildren()) {
        clipped = clipped || dynamic_cast<engine::ClippingNode*>(child) != nullptr;
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        ringed = ringed || (sprite != nullptr && sprite->getSpriteFrame() == ring);
    }
    if (clipped && ringed) return node;
    for (engine::Node* child : node->getChildren())
        if (engine::Node* found = findAvatar(child)) return found;
    return nullptr;
}

using AvatarPlacement = PlainSceneTest;

TEST_F(AvatarPlacement, ThePlayersAvatarIsCentredOnItsPlaceInEveryDialog) {
    AssistantUtils::setFullFunc(true);  // the settings window shows the picture with a money feature on
    const engine::Size screen = director()->getWinSize();
    const struct {
        const char* name;
        std::function<PopupLayer*()> open;
        // Where its centre stands in its parent's space; the settings window's
        // place follows its back button.
        std::function<engine::Vec2(PopupLayer*)> place;
    } cases[] = {
        {"PassHongBaoLayer", [] { return PassHongBaoLayer::create(); }, [](PopupLayer*) { return engine::Vec2(486.f, 1046.f); }},
        {"PassHongBaoOpenLayer", [] { return PassHongBaoOpenLayer::create(); },
         [](PopupLayer*) { return engine::Vec2(486.f, 1046.f); }},
        {"HongBaoUpdateLayer", [] { return HongBaoUpdateLayer::create(); },
         [](PopupLayer*) { return engine::Vec2(486.f, 1046.f); }},
        {"Invite1Layer", [] { return Invite1Layer::create({}); }, [](PopupLayer*) { return engine::Vec2(486.f, 1046.f); }},
        {"SettingLayer", [] { return SettingLayer::create(); },
         [screen](PopupLayer* dialog) {
             const engine::Node* back = dialog->buttonHandlers().button("closeBtnTouchUpInside");
             return engine::Vec2(screen.width / 2, back->getPositionY() - 159.f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupLayer* dialog = c.open();
        ASSERT_NE(dialog, nullptr);
        scene->addChild(dialog);
        frames(1);
        engine::Node* avatar = findAvatar(dialog);
        ASSERT_NE(avatar, nullptr);
        const engine::Rect box = avatar->getBoundingBox();
        EXPECT_GT(box.size.width, 0.f);
        const engine::Vec2 place = c.place(dialog);
        EXPECT_NEAR(box.getMidX(), place.x, 0.5f);
        EXPECT_NEAR(box.getMidY(), place.y, 0.5f);
        dialog->removeFromParent();
    }
}

}  // namespace
}  // namespace ui_test
