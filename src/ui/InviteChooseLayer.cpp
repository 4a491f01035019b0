/*
 * Shows a sheet at the bottom of the screen with two ways to share an invitation, and carries out
 * the one tapped. On a tap, a share picture is composed off screen from a background, a slogan,
 * the player's avatar and name and a QR code of the invite link. It is saved to a file, and the
 * path goes to the platform's share function. The sheet closes afterwards, whether or not the
 * picture could be made.
 */
#include <memory>

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "services/ShareUtils.h"
#include "ui/InviteLayers.h"

namespace {

using VeskoLibrary::LocalLanguage;

constexpr float kChoiceSide = 265.f;
constexpr float kChoiceApart = 212.f;

engine::Button* createChoice(const std::string& picture, const std::string& key) {
    engine::Button* button = engine::Button::create();
    // The button has no picture of its own, so its size is set by hand; the face and the caption
    // are placed within that square.
    button->setContentSize(engine::Size(kChoiceSide, kChoiceSide));
    engine::Sprite* face = engine::Sprite::createWithSpriteFrameName(picture);
    face->setPosition(kChoiceSide / 2, kChoiceSide / 2 + 35.f);
    button->addChild(face);
    engine::Label* text = engine::Label::createWithSystemFont(
        LocalLanguage::localizedString(key), VeskoLibrary::CommonUtils::getSystemFont(VeskoLibrary::SystemFontWeightRegular),
        48.f);
    text->setTextColor(engine::Color4B(150, 151, 153, 255));
    text->setPosition(kChoiceSide / 2, 30.f);
    button->addChild(text);
    return button;
}

}  // namespace

bool InviteChooseLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float banner = VeskoLibrary::AdUtils::bannerHeight();

    engine::Scale9Sprite* sheet =
        engine::Scale9Sprite::createWithSpriteFrameName("common-bg2.png", engine::Rect(4.5f, 4.5f, 1.f, 1.f));
    // The sheet reaches to the screen's lower edge behind the banner. It is made taller by the
    // banner's height, and the choices are raised by as much, so they stay above it.
    sheet->setPreferredSize(engine::Size(size.width, kSheetHeight + banner));
    sheet->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    sheet->setPosition(0.f, 0.f);
    addChild(sheet);

    engine::Button* close = createCornerCloseButton();
    close->setPosition(size.width - 55.f, sheet->getContentSize().height - 55.f);
    bindButton(close, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    sheet->addChild(close);

    // The tag is how the shared tap handler tells the choices apart: 0 shares to a chat, 1 to the
    // timeline. With centres 424 apart and buttons 265 wide, 159 stays free between them.
    const struct {
        int tag;
        float x;
        const char* picture;
        const char* key;
    } choices[] = {{0, size.width / 2 - kChoiceApart, "window-share-1.png", "WeChat"},
                   {1, size.width / 2 + kChoiceApart, "window-share-2.png", "WeChatTimeline"}};
    for (const auto& choice : choices) {
        engine::Button* button = createChoice(choice.picture, choice.key);
        button->setTag(choice.tag);
        button->setPosition(choice.x, banner + 225.f);
        bindButton(button, "inviteBtnTouchUpInside",
                   [this](engine::Ref* sender, int event) { inviteBtnTouchUpInside(sender, event); });
        sheet->addChild(button);
    }
    return true;
}

// Shared entry of the invite windows. The chooser becomes a child of the given window and so
// leaves with it.
void InviteChooseLayer::openOver(engine::Node* window) {
    AssistantUtils::playClickSound();
    if (InviteChooseLayer* chooser = create()) window->addChild(chooser);
}

std::string InviteChooseLayer::inviteLink() {
    return AssistantUtils::getServerUrl() + "/pebblix/invite.do?c=" + AssistantUtils::getUserCode();
}

// Returns the path of the saved picture, or an empty string when the background, the texture or
// the saving fails. A missing QR code is no failure: the picture is then saved without it.
std::string InviteChooseLayer::saveSharePicture(const std::string& file) {
    engine::Sprite* picture = engine::Sprite::create("invite-share.jpg");
    if (picture == nullptr) return {};
    const engine::Size size = picture->getContentSize();
    // The texture takes whole units, and a side below 1 would be cut to 0.
    if (size.width < 1.f || size.height < 1.f) return {};
    // Held here: the picture never joins a scene.
    const engine::RefPtr<engine::Sprite> holder(picture);

    // The slogan in the player's language, under the game's name on the picture.
    engine::Label* slogan = engine::Label::createWithSystemFont(
        VeskoLibrary::LocalLanguage::localizedString("InviteShareSlogan"),
        VeskoLibrary::CommonUtils::getSystemFont(VeskoLibrary::SystemFontWeightMedium), 64.f,
        engine::Size(size.width - 120.f, 0.f), engine::TextHAlignment::CENTER);
    slogan->setTextColor(engine::Color4B(16, 42, 90, 255));
    slogan->setPosition(size.width / 2, size.height * 0.73f);
    picture->addChild(slogan);

    engine::Node* avatar = AssistantUtils::getUserImageNode("");
    if (avatar->getContentSize().width > 0.f) avatar->setScale(173.f / avatar->getContentSize().width);
    avatar->setPosition(160.f, 190.f);
    picture->addChild(avatar);

    engine::Label* name = engine::Label::createWithSystemFont(
        AssistantUtils::getUserName(), VeskoLibrary::CommonUtils::getSystemFont(VeskoLibrary::SystemFontWeightMedium),
        72.f, engine::Size(385.f, 0.f));
    name->setTextColor(engine::Color4B(0, 0, 0, 255));
    name->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    name->setPosition(288.f, 218.f);
    picture->addChild(name);

    if (engine::Node* qr = AssistantUtils::getQRNode(inviteLink(), "")) {
        qr->setPosition(size.width - 300.f, 65.f);
        picture->addChild(qr);
    }

    // Lines the picture up with the texture's origin so that all of it is drawn. The children are
    // placed relative to the picture and move along.
    picture->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    picture->setPosition(0.f, 0.f);
    engine::RenderTexture* texture =
        engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (texture == nullptr) return {};
    texture->beginWithClear(0.f, 0.f, 0.f, 0.f);
    texture->visit(picture);
    texture->end();
    if (!texture->saveToFile(file)) return {};
    return engine::RenderTexture::outputPath(file);
}

void InviteChooseLayer::inviteBtnTouchUpInside(engine::Ref* sender, int event) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    const std::string path = saveSharePicture(kShareFile);
    if (!path.empty()) {
        // A button's position is relative to its parent, here the sheet, while the share call gets
        // a point in world coordinates. It is worked out before the sheet closes. Without a usable
        // sender the point is the origin.
        const engine::Vec2 at = button != nullptr && button->getParent() != nullptr
                                    ? button->getParent()->convertToWorldSpace(button->getPosition())
                                    : engine::Vec2::ZERO;
        // A sender that is not a node counts as the chat choice.
        const bool chat = button == nullptr || button->getTag() == 0;
        VeskoLibrary::ShareUtils::share(at.x, at.y, path, chat, nullptr);
    }
    closeBtnTouchUpInside(sender, event);
}
