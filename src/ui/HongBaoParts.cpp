/*
 * Supplies the pieces the red-envelope screens share: labels and plates placed on a parent the
 * caller passes in, a button the caller places itself, the payout with its sound, and the tables
 * that turn a cap level into money. It keeps no state; balance and envelope counts live in
 * AssistantUtils.
 */
#include "ui/HongBaoParts.h"

#include <cstdio>

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/PopupLayer.h"

namespace hongbao_parts {

using VeskoLibrary::LocalLanguage;

// Two decimals, so 12.5 becomes "12.50". Even the largest float fits the buffer.
std::string money(float amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(amount));
    return text;
}

// Centres number and unit as one pair on x. With x 500, a number 300 wide and a unit 60 wide, the
// number's centre is 470 and the unit's 650, so the pair spans 320 to 680.
AmountWithUnit addAmountWithUnit(engine::Node* parent, const std::string& text, float size, float x, float y) {
    AmountWithUnit parts;
    parts.unit = PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString("MoneyUnit"), 60.f);
    parts.amount = PopupLayer::createLabel("word7.fnt", text, size);
    const float unitWidth = parts.unit->getContentSize().width;
    parts.amount->setPosition(x - unitWidth / 2, y);
    parts.unit->setPosition(parts.amount->getPositionX() + parts.amount->getContentSize().width / 2 + unitWidth / 2,
                            y - 40.f);
    parent->addChild(parts.amount);
    parent->addChild(parts.unit);
    return parts;
}

engine::Label* addLabelPlate(engine::Node* parent, const std::string& text, float inset, float x, float y) {
    engine::Label* label = PopupLayer::createLabel("word1.fnt", text, 48.f);
    engine::Scale9Sprite* plate =
        engine::Scale9Sprite::createWithSpriteFrameName("window-red-label.png", engine::Rect(inset, inset, 1.f, 1.f));
    // The plate fits the text given now, with 18 spare on each side; changing the returned label
    // later doesn't resize it.
    const engine::Size plateSize(label->getContentSize().width + 36.f, 72.f);
    plate->setPreferredSize(plateSize);
    plate->setPosition(x, y);
    label->setPosition(plateSize.width / 2, plateSize.height / 2);
    plate->addChild(label);
    parent->addChild(plate);
    return label;
}

void addAvatar(engine::Node* panel) {
    // Without an avatar node the panel is left as it is.
    if (engine::Node* avatar = AssistantUtils::getUserImageNode("")) {
        avatar->setPosition(486.f, 1046.f);
        panel->addChild(avatar);
    }
}

engine::Button* createPanelButton(const std::string& key) {
    const engine::Size size(492.f, 172.f);
    engine::Button* button = PopupLayer::createSlicedButton("window-invite-btn.png", 95.5f, size);
    engine::Label* label = PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString(key), 60.f);
    label->setColor(engine::Color3B(184, 20, 20));
    label->setPosition(size.width / 2, size.height / 2);
    button->addChild(label);
    return button;
}

std::string bigEnvelopeText(const std::string& distanceKey) {
    const unsigned left = AssistantUtils::bigHongBaoIdx();
    // The last step has a text of its own, without a number; other counts, 0 included, go into the
    // distance text.
    if (left == 1) return LocalLanguage::localizedString("BigHongBao");
    return LocalLanguage::localizedFormat(distanceKey, left);
}

void collect(float amount) {
    AssistantUtils::changeHongBao(amount);
    // From 1.00 up the large reward sound plays, below it the small one, also for 0.
    VeskoAudioEngine::getInstance()->playEffect(amount >= 1.0f ? "rewards_l" : "rewards_s", 1.f, false);
}

// Takes the current level and gives the cap one step up; from level 2 on it stays at 1000.
float nextCap(unsigned capLevel) {
    if (capLevel == 0) return 200.f;
    if (capLevel == 1) return 500.f;
    return 1000.f;
}

// Takes the level to be reached, so capOfTarget(1) equals nextCap(0), both 200.
int capOfTarget(int level) {
    if (level == 1) return 200;
    if (level == 2) return 500;
    return 1000;
}

float cashAmountOf(unsigned level) {
    constexpr float kAmounts[] = {100.f, 200.f, 500.f, 1000.f};
    // Levels 1 to 3 match capOfTarget; a level past the table gives 0.
    return level < 4 ? kAmounts[level] : 0.f;
}

}  // namespace hongbao_parts
