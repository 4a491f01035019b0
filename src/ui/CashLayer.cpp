/*
 * Builds the whole screen once in init, from the title row down, and afterwards only reacts to
 * taps. The chosen amount is the one disabled button, and the action button's tag carries the
 * decision: itemBtnTouchUpInside writes it through setAction and cashBtnTouchUpInside reads it.
 * Balance and cap level come from AssistantUtils; the balance label is filled while building and
 * isn't refreshed by the handlers here.
 */
#include "ui/CashLayer.h"

#include <cstdio>

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/HongBaoLayers.h"
#include "ui/HongBaoParts.h"

namespace {

using VeskoLibrary::LocalLanguage;

// Used both when the action button is created and when setAction changes its picture, so that both
// pictures are sliced alike.
constexpr float kButtonInsetX = 85.5f;
const engine::Size kActionSize(700.f, 172.f);
const engine::Size kAmountSize(480.f, 180.f);
constexpr float kAmountInsetX = 35.5f;
const engine::Color3B kAmountColour(137, 138, 140);
const engine::Color3B kSelectedAmountColour(255, 255, 255);
// The last level with an amount in cashAmountOf. Levels 0 to 3 give at most four buttons, which is
// what the 2 x 2 grid holds.
constexpr unsigned kTopCapLevel = 3;

// A selected (disabled) amount shows its own picture and a white title.
void showSelected(engine::Button* button, bool selected) {
    // Disabling also keeps the chosen amount from being tapped again.
    button->setEnabled(!selected);
    button->setTitleColor(selected ? kSelectedAmountColour : kAmountColour);
}

}  // namespace

CashLayer* CashLayer::create() { return engine::createWithInit<CashLayer>(); }

bool CashLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    const engine::Button* back = buildFullScreenWindow(
        "closeBtnTouchUpInside", [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    // The back button sets the height of the top row; the title, the record button and the money
    // box are all placed from it.
    const float titleY = back->getPositionY();

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("Cash"), 72.f);
    title->setPosition(x, titleY);
    addChild(title);

    engine::Label* recordLabel = createLabel("word1.fnt", LocalLanguage::localizedString("Record"), 60.f);
    recordLabel->setColor(engine::Color3B(180, 153, 255));
    // This button has no picture, only a label. It is half as large again as the text, to give a
    // finger more room: a label 100 wide gets a button 150 wide.
    engine::Button* record = engine::Button::create();
    const engine::Size recordSize(recordLabel->getContentSize().width * 1.5f,
                                  recordLabel->getContentSize().height * 1.5f);
    record->setContentSize(recordSize);
    recordLabel->setPosition(recordSize.width / 2, recordSize.height / 2);
    record->addChild(recordLabel);
    // Leaves 50 between the button's right edge and the screen's, however long the translated text
    // is.
    record->setPosition(size.width - 50.f - recordSize.width / 2, titleY);
    bindButton(record, "recordBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { recordBtnTouchUpInside(sender, event); });
    addChild(record);

    buildMoneyBox(titleY);
    buildAmountButtons();

    _action = createSlicedButton("btn-l-b.png", kButtonInsetX, kActionSize);
    _actionLabel = createBoxedLabel("CashBtn", 80.f, kActionSize.width - 90.f);
    _actionLabel->setPosition(kActionSize.width / 2, kActionSize.height / 2);
    _action->addChild(_actionLabel);
    // Matches the first amount, which buildAmountButtons selects at the start: no raise is chosen
    // yet.
    _action->setTag(0);
    _action->setPosition(x, 875.f);
    bindButton(_action, "cashBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { cashBtnTouchUpInside(sender, event); });
    addChild(_action);

    // Wrapped within the screen's width less a margin.
    engine::Label* intro = createLabel("word1.fnt", LocalLanguage::localizedString("CashIntro"), 40.f);
    intro->setMaxLineWidth(size.width - 120.f);
    intro->setAlignment(engine::TextHAlignment::CENTER);
    intro->setOpacity(128);
    // Anchored at its top, so further lines grow downwards, away from the action button, whose
    // lower edge is at 875 - 86 = 789.
    intro->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
    intro->setPosition(x, 630.f);
    addChild(intro);
    return true;
}

void CashLayer::buildMoneyBox(float titleY) {
    engine::Scale9Sprite* box =
        engine::Scale9Sprite::createWithSpriteFrameName("window-money-box.png", engine::Rect(55.5f, 0.f, 1.f, 0.f));
    box->setPreferredSize(engine::Size(1000.f, 508.f));
    // The box is 508 high, so its upper edge lies 380 - 254 = 126 below the title row.
    box->setPosition(getContentSize().width / 2, titleY - 380.f);
    addChild(box);

    engine::Label* caption = createLabel("word1.fnt", LocalLanguage::localizedString("NowMoney"), 48.f);
    caption->setColor(engine::Color3B(255, 244, 87));
    caption->setPosition(500.f, 383.f);
    box->addChild(caption);

    char balance[64];
    std::snprintf(balance, sizeof balance, "%.2f", static_cast<double>(AssistantUtils::getVisibleTotalHongBao()));
    // Positions are in the box's own space, where 500 is the middle of its width of 1000. Only the
    // number's label is kept; the unit belongs to the box alone.
    _balance = hongbao_parts::addAmountWithUnit(box, balance, 180.f, 500.f, 250.f).amount;

    if (AssistantUtils::isNeedShowHongBaoUpdate()) {
        engine::Label* hint = createLabel("word1.fnt", LocalLanguage::localizedString("HongBaoUpdateTips"), 36.f);
        hint->setPosition(500.f, 60.f);
        box->addChild(hint);
    }
}

// One button per cap level from the current one up, skipping the amounts the
// balance is already above; a 2 x 2 grid with the first one selected.
void CashLayer::buildAmountButtons() {
    const unsigned capLevel = AssistantUtils::getHongBaoUpdate();
    // Above the top level there is no amount to offer and the list stays empty.
    if (capLevel > kTopCapLevel) return;
    const float balance = AssistantUtils::getVisibleTotalHongBao();
    const float x = getContentSize().width / 2;
    for (unsigned level = capLevel; level <= kTopCapLevel; ++level) {
        const float amount = hongbao_parts::cashAmountOf(level);
        // An amount equal to the balance stays: with 200.00 the 200 button is still built.
        if (amount < balance) continue;
        // The count before adding is the new button's index. It decides the tag, the place in the
        // grid and which button starts selected, so skipped amounts leave no hole.
        const int i = static_cast<int>(_amountButtons.size());
        engine::Button* button = engine::Button::create("window-money-label2.png", "", "window-money-label1.png");
        button->setScale9Enabled(true);
        button->setCapInsets(engine::Rect(kAmountInsetX, 0.f, 1.f, 0.f));
        button->setContentSize(kAmountSize);
        button->setTitleFontName("word7.fnt");
        button->setTitleFontSize(90.f);
        button->setTitleText(LocalLanguage::localizedFormat("CashMoneyWithUnit", amount));
        showSelected(button, i == 0);
        button->setTag(i);
        // Even indexes go left and odd ones right; 0 and 1 form the upper row, 2 and 3 the lower.
        // With three amounts the last stands alone at the lower left.
        button->setPosition(i % 2 == 0 ? x - 260.f : x + 260.f, i <= 1 ? 1375.f : 1155.f);
        bindButton(button, "itemBtnTouchUpInside",
                   [this](engine::Ref* sender, int event) { itemBtnTouchUpInside(sender, event); });
        addChild(button);
        _amountButtons.push_back(button);
    }
}

// Changes tag, picture and text together, so that what the button shows agrees with what a tap on
// it does.
void CashLayer::setAction(int tag, const std::string& frame, const std::string& key) {
    _action->setTag(tag);
    _action->loadTextureNormal(frame);
    // Insets and size are given again after the new picture, so the button keeps its shape.
    _action->setCapInsets(engine::Rect(kButtonInsetX, 0.f, 1.f, 0.f));
    _action->setContentSize(kActionSize);
    _actionLabel->setString(LocalLanguage::localizedString(key));
}

void CashLayer::itemBtnTouchUpInside(engine::Ref* sender, int) {
    AssistantUtils::playClickSound();
    auto* tapped = dynamic_cast<engine::Button*>(sender);
    // Every amount is released first, which leaves a single selected one whichever was chosen
    // before. A sender that is not a button ends the call with none selected and the action
    // unchanged.
    for (engine::Button* button : _amountButtons) showSelected(button, false);
    if (tapped == nullptr) return;
    showSelected(tapped, true);
    const int a = tapped->getTag();
    // While no raise is due the action button keeps tag 0 from init, whatever amount is selected.
    if (!AssistantUtils::isNeedShowHongBaoUpdate()) return;
    // The first amount needs no raise, so the button goes back to withdrawing.
    if (a < 1) {
        setAction(0, "btn-l-b.png", "CashBtn");
    } else {
        // The tag counts steps up from the current cap level. At level 1 with amounts 200, 500 and
        // 1000, tapping 1000 (tag 2) gives target level 3.
        setAction(a + static_cast<int>(AssistantUtils::getHongBaoUpdate()), "btn-l-g.png", "UpdateHBBtn");
    }
}

void CashLayer::cashBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    const int target = _action->getTag();
    if (target == 0) {
        AssistantUtils::showMsg(LocalLanguage::localizedString("LackOfMoney"), 1.5f);
        return;
    }
    HongBaoUpdateConfirmLayer* confirm = HongBaoUpdateConfirmLayer::create();
    if (confirm == nullptr) return;
    // Must be set before addChild, because the dialog builds its content on entering the scene.
    confirm->targetLevel = target;
    addChild(confirm);
}

// Shows the same message on every tap; no record is looked up.
void CashLayer::recordBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    AssistantUtils::showMsg(LocalLanguage::localizedString("NoCashRecord"), 1.5f);
}
