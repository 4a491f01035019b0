// Raising the balance cap: after an envelope worth nothing, and confirmed on
// the cash screen.
#include <cstdio>

#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/LocalLanguage.h"
#include "ui/CashLayer.h"
#include "ui/HongBaoLayers.h"
#include "ui/HongBaoParts.h"

namespace {

using VeskoLibrary::LocalLanguage;

// The x shared by the title, the amount, the raise button and the tips, in the panel's own
// coordinates.
constexpr float kMiddle = 486.f;

// The label goes into the button's own coordinates, so 186, 86 is the middle of the 372 x 172
// button. The button comes back without a handler, a position or a parent, and the caller supplies
// all three.
engine::Button* createLabelledButton(const std::string& frame, const std::string& key) {
    const engine::Size size(372.f, 172.f);
    engine::Button* button = PopupLayer::createSlicedButton(frame, 85.5f, size);
    engine::Label* label = PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString(key), 80.f);
    label->setPosition(size.width / 2, size.height / 2);
    button->addChild(label);
    return button;
}

}  // namespace

// ---- the next cap -----------------------------------------------------------------------

HongBaoUpdateLayer* HongBaoUpdateLayer::create() { return engine::createWithInit<HongBaoUpdateLayer>(); }

// Shows the cap the player would get and changes nothing yet: the level rises only in
// updateBtnTouchUpInside, so closing the dialog leaves it as it was.
bool HongBaoUpdateLayer::init() {
    if (!PopupLayer::init()) return false;
    engine::Node* panel = addRedEnvelopePanel();
    _close = addDelayedCloseButton(panel, "closeBtnTouchUpInside",
                                   [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });

    hongbao_parts::addAvatar(panel);
    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("HongBaoUpdateTitle"), 48.f);
    title->setColor(engine::Color3B(255, 244, 87));
    title->setPosition(kMiddle, 806.f);
    panel->addChild(title);

    char cap[32];
    // nextCap is given the current level and works out the raised cap itself, so no 1 is added
    // here. The cap is rounded to a whole number, and the size argument cuts off a text too long
    // for the buffer.
    std::snprintf(cap, sizeof cap, "%.0f",
                  static_cast<double>(hongbao_parts::nextCap(AssistantUtils::getHongBaoUpdate())));
    // With the title at 806 the amount stands at 671. Just the number's label is kept; the unit
    // beside it is left to the panel.
    _cap = hongbao_parts::addAmountWithUnit(panel, cap, 180.f, kMiddle, title->getPositionY() - 135.f).amount;

    engine::Button* raise = hongbao_parts::createPanelButton("HongBaoUpdateBtn");
    raise->setPosition(kMiddle, 210.f);
    bindButton(raise, "updateBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { updateBtnTouchUpInside(sender, event); });
    panel->addChild(raise);
    pulse(raise);

    engine::Label* tips = createBoxedLabel("HongBaoUpdateTips", 60.f, panel->getContentSize().width - 90.f);
    tips->setPosition(kMiddle, 75.f);
    panel->addChild(tips);
    return true;
}

// Raises the cap by one call, then leaves through the same handler as the close button, so both
// ways out end alike.
void HongBaoUpdateLayer::updateBtnTouchUpInside(engine::Ref* sender, int event) {
    AssistantUtils::addHongBaoUpdate();
    closeBtnTouchUpInside(sender, event);
}

// ---- confirming a raise on the cash screen ------------------------------------------------

HongBaoUpdateConfirmLayer* HongBaoUpdateConfirmLayer::create() {
    return engine::createWithInit<HongBaoUpdateConfirmLayer>();
}

// The content is built on entering and not in an init, because the message depends on targetLevel:
// it has to be set before the dialog is added to a running scene. Each entry builds everything
// anew.
void HongBaoUpdateConfirmLayer::onEnter() {
    // Without this a second entry would lay a new set of labels and buttons over the old one. The
    // old buttons' handlers are dropped too before new ones are bound.
    if (_content != nullptr) _content->removeFromParent();
    unbindAllButtons();
    _content = engine::Node::create();
    const engine::Size size = getContentSize();
    _content->setContentSize(size);
    addChild(_content);

    _message = createLabel("word1.fnt",
                           LocalLanguage::localizedFormat("HongBaoUpdateConfirm", hongbao_parts::capOfTarget(targetLevel)),
                           72.f);
    // The box is as wide as the screen less 60 on each side and keeps the height of the unwrapped
    // text, so a long translation shrinks to fit instead of running off the sides.
    _message->setDimensions(size.width - 120.f, _message->getContentSize().height);
    _message->setOverflow(engine::Label::Overflow::SHRINK);
    _message->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    // The 270 added here is taken off again for the buttons, which puts their row in the middle of
    // the space above the banner. With a height of 2000 and a banner of 200 the message is at 1370
    // and the buttons are at 1100, halfway between 200 and 2000.
    _message->setPosition(size.width / 2, size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2 + 270.f);
    _content->addChild(_message);

    engine::Button* confirm = createLabelledButton("btn-l-r.png", "Confirm");
    confirm->setPosition(_message->getPositionX() - 220.f, _message->getPositionY() - 270.f);
    bindButton(confirm, "updateBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { updateBtnTouchUpInside(sender, event); });
    _content->addChild(confirm);

    engine::Button* cancel = createLabelledButton("btn-l-g.png", "Cancel");
    // The two centres lie 220 to either side of the message's x. As each button is 372 wide, a gap
    // of 68 stays between them.
    cancel->setPosition(confirm->getPositionX() + 440.f, confirm->getPositionY());
    bindButton(cancel, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    _content->addChild(cancel);

    engine::Label* tips = createBoxedLabel("HongBaoUpdateTips", 48.f, size.width - 240.f);
    tips->setOpacity(128);
    tips->setPosition(size.width / 2, confirm->getPositionY() - 230.f);
    _content->addChild(tips);

    PopupLayer::onEnter();
}

// Raises the cap to the target and then swaps the cash screen underneath for a newly created one.
void HongBaoUpdateConfirmLayer::updateBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    // One call for each missing level: from 1 to a target of 3 it is called twice, and with the
    // target already reached not at all. The comparison is made in int, so a negative target isn't
    // turned into a huge unsigned number.
    for (unsigned level = AssistantUtils::getHongBaoUpdate(); static_cast<int>(level) < targetLevel; ++level) {
        AssistantUtils::addHongBaoUpdate();
    }
    // Removing the cash screen or closing this dialog can release the last reference to it while
    // this method is still running.
    const engine::RefPtr<HongBaoUpdateConfirmLayer> keep(this);
    // Created after the raises, so whatever it reads while being built is already the new state.
    CashLayer* rebuilt = CashLayer::create();
    auto* cash = dynamic_cast<PopupLayer*>(getParent());
    engine::Node* holder = cash != nullptr ? cash->getParent() : nullptr;
    // With no new screen or nowhere to put it, the old cash screen stays and just this dialog
    // closes. The levels raised above remain raised.
    if (rebuilt == nullptr || holder == nullptr) {
        closeBtnTouchUpInside(nullptr, kTouchUpOutside);
        return;
    }
    // The old screen is removed without going through its close handler, so its callback is handed
    // on to the screen that the player will close.
    rebuilt->closeCallback = cash->closeCallback;
    holder->addChild(rebuilt);
    // Takes this dialog with it.
    cash->removeFromParent();
}
