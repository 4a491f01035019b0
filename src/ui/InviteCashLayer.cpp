/*
 * Asks for the three details a withdrawal needs and sends them to the server. init creates the
 * input boxes in a fixed order, and cashBtnTouchUpInside reads them back by index once none is
 * empty. A loading overlay appears if the reply takes longer than a short delay. onReply clears
 * the delay and the overlay, then either leaves the form open after a failed load or shows the
 * outcome and closes the screen together with the popup it was opened from.
 */
#include "ui/InviteCashLayer.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/LoadingLayer.h"

namespace {

using VeskoLibrary::LocalLanguage;

// A reply within this time cancels the overlay before it appears, so a quick request doesn't make
// it flash up.
constexpr float kShowLoadingAfter = 0.5f;
constexpr int kTimeout = 30;
const engine::Size kBoxSize(960.f, 150.f);
// The first box this far below the notice, each next one this far below the one before.
constexpr float kFirstBoxBelowNotice = 260.f;
constexpr float kBoxSpacing = 280.f;
constexpr float kCaptionAboveBox = 110.f;

}  // namespace

InviteCashLayer* InviteCashLayer::create() { return engine::createWithInit<InviteCashLayer>(); }

bool InviteCashLayer::init() {
    if (!PopupLayer::init()) return false;
    const float x = getContentSize().width / 2;
    const engine::Button* back = buildFullScreenWindow(
        "closeBtnTouchUpInside", [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("InviteCashTitle"), 72.f);
    title->setPosition(x, back->getPositionY());
    addChild(title);

    engine::Label* notice = createLabel("word1.fnt", LocalLanguage::localizedString("InviteCashMsg"), 60.f);
    notice->setColor(engine::Color3B(255, 65, 51));
    notice->setPosition(x, title->getPositionY() - 265.f);
    addChild(notice);

    // The index picks the caption's text, the height and the place in _boxes together. With the
    // notice at 1600 the boxes are at 1340, 1060 and 780.
    for (int i = 0; i < 3; ++i) {
        const float boxY = notice->getPositionY() - kFirstBoxBelowNotice - static_cast<float>(i) * kBoxSpacing;
        engine::Label* caption =
            createLabel("word1.fnt", LocalLanguage::localizedString("InviteCashItem_" + std::to_string(i)), 48.f);
        caption->setColor(engine::Color3B(180, 153, 255));
        caption->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
        // The box is 960 wide and starts at x - 480, so the caption begins 29 inside its left
        // edge.
        caption->setPosition(x - 451.f, boxY + kCaptionAboveBox);
        addChild(caption);

        engine::EditBox* box = engine::EditBox::create(
            kBoxSize,
            engine::Scale9Sprite::createWithSpriteFrameName("common-bg.png", engine::Rect(29.5f, 0.f, 1.f, 0.f)));
        box->setFontSize(72.f);
        box->setFontColor(engine::Color3B(255, 255, 255));
        box->setPosition(x, boxY);
        box->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
        addChild(box);
        // The order of insertion is a rule: the request takes entry 0, 1 and 2 for its fields.
        _boxes.push_back(box);
    }

    engine::Button* confirm = createTextButton("InviteCashConfirm", 80.f);
    // A fixed height, not derived from the boxes above, so it has to be checked by hand when their
    // number or spacing changes.
    confirm->setPosition(x, 571.f);
    bindButton(confirm, "cashBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { cashBtnTouchUpInside(sender, event); });
    addChild(confirm);
    return true;
}

void InviteCashLayer::cashBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    // The first empty box stops the request with a message. Only emptiness is tested, so a single
    // space passes.
    for (const engine::EditBox* box : _boxes) {
        if (box->getText().empty()) {
            AssistantUtils::showMsg(LocalLanguage::localizedString("InviteCashIptTips"), 1.5f);
            return;
        }
    }
    // These indexes follow the order of InviteCashItem_0 to InviteCashItem_2. Reordering the
    // captions without these lines would send a value under the wrong name.
    const AssistantUtils::ServerParams params = {{"code", AssistantUtils::getUserCode()},
                                                 {"zfb", _boxes[0]->getText()},
                                                 {"name", _boxes[1]->getText()},
                                                 {"phone", _boxes[2]->getText()}};
    // The reply may come after this window has gone.
    const engine::RefPtr<InviteCashLayer> self(this);
    AssistantUtils::connect(
        "hbcash", params, [self](bool ok, const std::string& body) { self->onReply(ok, body); }, kTimeout);
    // Scheduled under a key so that onReply can cancel it. The timer belongs to this layer, which
    // is why it can use this directly while the network callback holds a reference.
    scheduleOnce(
        [this](float) {
            // After a further tap an overlay may already be up, and a second one under the same
            // name would outlast the single removal in onReply.
            if (getChildByName(kLoadingName) != nullptr) return;
            LoadingLayer* overlay = LoadingLayer::create(LocalLanguage::localizedString("Loading"));
            if (overlay == nullptr) return;
            overlay->setName(kLoadingName);
            addChild(overlay);
        },
        kShowLoadingAfter, kShowLoadingKey);
}

// Cancels the timer as well as removing the overlay, because the reply can come before or after
// the delay has run out. Cancelling alone would leave a visible overlay, and removing alone would
// let one appear later.
void InviteCashLayer::onReply(bool ok, const std::string& body) {
    unschedule(kShowLoadingKey);
    removeChildByName(kLoadingName);
    const std::string key = AssistantUtils::cashReplyMessageKey(ok, body);
    // The form stays open with its texts in place, so the player can try again without typing them
    // anew.
    if (key == "LoadFailed") {
        AssistantUtils::showMsg(LocalLanguage::localizedString(key), 1.5f);
        return;
    }
    // The invite window goes, with this screen in it, once the message has been shown.
    const engine::RefPtr<InviteCashLayer> self(this);
    // Closing waits for the message's callback, and the captured reference keeps this layer alive
    // until then.
    AssistantUtils::showMsg(LocalLanguage::localizedString(key), 1.5f, [self] {
        engine::Node* parent = self->getParent();
        if (dynamic_cast<PopupLayer*>(parent) != nullptr) {
            parent->removeFromParent();
        } else {
            // Opened straight on a scene: only this screen goes.
            self->removeFromParent();
        }
    });
}
