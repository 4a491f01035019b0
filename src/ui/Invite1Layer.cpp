/*
 * Builds the invite dialog: the player's picture and invite money above a row of friend slots and
 * the invite button. The friend list is copied into the layer first, since the slots are then
 * filled by index from that copy. A slot becomes an avatar, marked when the friend is inactive, or
 * an "add" picture once the list has run out. The same loop counts the active friends, so the
 * button's label can be made only after the row. A tap on the button hands over to
 * InviteChooseLayer.
 */
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "ui/HongBaoParts.h"
#include "ui/InviteLayers.h"

namespace {

using VeskoLibrary::LocalLanguage;

constexpr float kMiddle = 486.f;
constexpr float kSlotApart = 185.f;
// A slot is placed by the middle of its left edge: the row of four is then
// about centred on the panel, and stands below the invite money with the tip
// bubble clear of the invite button under it.
constexpr float kSlotY = 460.f;
constexpr float kSlotWidth = 160.f;
// The pointer's x on the bubble for slots at the sides.
constexpr float kPointerFromSide = 60.f;
constexpr float kTipBelowAvatar = 5.f;

std::string systemFont() { return VeskoLibrary::CommonUtils::getSystemFont(VeskoLibrary::SystemFontWeightMedium); }

// The bubble under an inactive friend: the tips text on the stretched bubble
// with the pointer standing on its top edge. Its anchor is the pointer's tip.
engine::Node* createTipBubble(int slot) {
    engine::Label* text =
        engine::Label::createWithSystemFont(LocalLanguage::localizedString("UnActiveTips"), systemFont(), 36.f);
    text->setTextColor(engine::Color4B(150, 90, 40, 255));
    const engine::Size size(text->getContentSize().width + 60.f, text->getContentSize().height + 30.f);
    engine::Scale9Sprite* bubble = engine::Scale9Sprite::createWithSpriteFrameName(
        "window-invite-label1.png", engine::Rect(19.5f, 19.5f, 1.f, 1.f));
    bubble->setPreferredSize(size);
    text->setPosition(size.width / 2, size.height / 2);
    bubble->addChild(text);

    engine::Sprite* pointer = engine::Sprite::createWithSpriteFrameName("window-invite-label2.png");
    // Shifts the pointer along the bubble so that the text reaches towards the middle of the
    // panel. With a bubble 500 wide, slot 0 has 60 of it left of the tip and 440 right; slot 3 has
    // it the other way round.
    const float pointerX = slot < 2 ? kPointerFromSide : slot == 2 ? size.width / 2 : size.width - kPointerFromSide;
    const float pointerHeight = pointer->getContentSize().height;
    pointer->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_BOTTOM);
    pointer->setPosition(pointerX, size.height - 1.f);
    bubble->addChild(pointer);
    // Anchors are fractions of the bubble's own size, and the tip lies above the bubble, so y
    // comes out above 1: a bubble 80 high with a pointer 20 high gives 99 / 80, about 1.24. The
    // caller can then place the tip itself with setPosition.
    bubble->setAnchorPoint(engine::Vec2(pointerX / size.width, (size.height - 1.f + pointerHeight) / size.height));
    return bubble;
}

}  // namespace

Invite1Layer* Invite1Layer::create(const std::vector<InviteInfo>& friends) {
    return engine::createWithInit<Invite1Layer>(friends);
}

bool Invite1Layer::init(const std::vector<InviteInfo>& friends) {
    if (!PopupLayer::init()) return false;
    _friends = friends;
    _panel = addRedEnvelopePanel();

    engine::Button* close = createCornerCloseButton();
    close->setPosition(891.f, 1211.f);
    bindButton(close, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    _panel->addChild(close);

    engine::Node* avatar = AssistantUtils::getUserImageNode("");
    avatar->setPosition(kMiddle, 1046.f);
    _panel->addChild(avatar);

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("InviteHongBaoTitle"), 48.f);
    title->setColor(engine::Color3B(255, 244, 87));
    title->setPosition(kMiddle, 814.f);
    _panel->addChild(title);
    hongbao_parts::addAmountWithUnit(_panel, hongbao_parts::money(AssistantUtils::getInviteHongBao()), 180.f, kMiddle,
                                     title->getPositionY() - 135.f);

    int active = 0;
    bool tipShown = false;
    for (int i = 0; i < kSlots; ++i) {
        // The offset counts from the third slot, whose left edge is on the middle: slots 0 to 3
        // start at 116, 301, 486 and 671. tipShown goes in by reference and carries over from slot
        // to slot.
        addSlot(i, kMiddle + static_cast<float>(i - 2) * kSlotApart, tipShown);
        // Counts just the friends that have a slot; active ones further down a longer list do not
        // reach the button's label.
        if (i < static_cast<int>(_friends.size()) && _friends[i].active) ++active;
    }

    engine::Button* invite = createSlicedButton("window-invite-btn.png", 95.5f, engine::Size(792.f, 172.f));
    _inviteLabel = createLabel("word1.fnt", LocalLanguage::localizedFormat("InviteBtnWithNum", active), 60.f);
    _inviteLabel->setColor(engine::Color3B(184, 20, 20));
    _inviteLabel->setPosition(396.f, 86.f);
    invite->addChild(_inviteLabel);
    invite->setPosition(kMiddle, 176.f);
    bindButton(invite, "inviteBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { inviteBtnTouchUpInside(sender, event); });
    _panel->addChild(invite);
    return true;
}

// Slot i stands with the middle of its left edge at (x, kSlotY).
void Invite1Layer::addSlot(int i, float x, bool& tipShown) {
    if (i >= static_cast<int>(_friends.size())) {
        engine::Sprite* add = engine::Sprite::createWithSpriteFrameName("window-invite-add.png");
        add->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
        add->setPosition(x, kSlotY);
        _panel->addChild(add);
        _slots.push_back(add);
        return;
    }
    const InviteInfo& friendInfo = _friends[static_cast<std::size_t>(i)];
    engine::Node* avatar = AssistantUtils::getUserImageNode(friendInfo.avatarUrl);
    const engine::Size own = avatar->getContentSize();
    // Scaling by the width keeps the proportions. A picture without a width keeps its scale, as
    // the division would be by zero.
    if (own.width > 0.f) avatar->setScale(kSlotWidth / own.width);
    // The content size leaves out the node's scale, so it is multiplied in: an avatar 320 wide
    // gets scale 0.5, and in slot 0 its centre is 116 + 80 = 196.
    const engine::Vec2 centre(x + own.width * avatar->getScale() / 2, kSlotY);
    avatar->setPosition(centre);
    _panel->addChild(avatar);
    _slots.push_back(avatar);
    if (friendInfo.active) return;

    engine::Label* inactive =
        engine::Label::createWithSystemFont(LocalLanguage::localizedString("UnActive"), systemFont(), 36.f);
    inactive->enableOutline(engine::Color4B(0, 0, 0, 255), 4);
    inactive->setPosition(centre);
    _panel->addChild(inactive);
    // The first inactive friend gets the bubble; later ones show just the label over the avatar.
    if (tipShown) return;
    tipShown = true;
    _tipBubble = createTipBubble(i);
    _tipBubble->setPosition(centre.x, centre.y - own.height * avatar->getScale() / 2 - kTipBelowAvatar);
    _panel->addChild(_tipBubble);
}

void Invite1Layer::inviteBtnTouchUpInside(engine::Ref*, int) { InviteChooseLayer::openOver(this); }
