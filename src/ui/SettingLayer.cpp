/*
 * Builds three dialogs by placing nodes downwards from a reference height, and passes what the
 * player changes on to AssistantUtils and VeskoAudioEngine. addSwitchRow makes the music and sound
 * switches for both settings screens; it reads the stored flags once, and from then on a flip of a
 * switch reaches its handler, which writes the flag back. LogoutLayer is opened as a child of
 * SettingLayer and relies on that: logging out removes its parent, and so both windows.
 */
#include "ui/SettingLayer.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "services/NumberTexts.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/LevelSelectLayer.h"
#include "ui/PellControlSwitch.h"

namespace {

using VeskoLibrary::LocalLanguage;

const engine::Size kSwitchSize(140.f, 90.f);
const engine::Size kThumbSize(70.f, 70.f);
constexpr float kSwitchGap = 20.f;
const engine::Color3B kCaptionColor(180, 153, 255);
const engine::Color3B kMoneyColor(255, 65, 51);
constexpr float kButtonStep = 220.f;

// Only the one-pixel area at (inset, inset) stretches, so the borders of the picture keep their
// shape when the part is drawn at `size`.
engine::Scale9Sprite* switchPart(const char* frame, float inset, const engine::Size& size) {
    engine::Scale9Sprite* part =
        engine::Scale9Sprite::createWithSpriteFrameName(frame, engine::Rect(inset, inset, 1.f, 1.f));
    part->setPreferredSize(size);
    return part;
}

PellControlSwitch* createSwitch() {
    engine::Scale9Sprite* on = switchPart("window-setting-switch1.png", 29.f, kSwitchSize);
    on->setColor(engine::Color3B(17, 115, 10));
    engine::Scale9Sprite* off = switchPart("window-setting-switch1.png", 29.f, kSwitchSize);
    off->setColor(engine::Color3B(2, 39, 76));
    return PellControlSwitch::create(on, off, switchPart("window-setting-switch2.png", 19.f, kThumbSize));
}

// Looks the key up first, since createLabel takes finished text. A text that already has its
// number filled in, such as a balance, goes to createLabel directly.
engine::Label* localizedLabel(const std::string& key, float size) {
    return PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString(key), size);
}

}  // namespace

// ---- the two switches ------------------------------------------------------------------------

void SettingSwitchesLayer::addSwitchRow(engine::Node* parent, float musicX, float soundX, float y) {
    // One row per switch, so that the loop below builds both the same way. `slot` points at the
    // member that keeps the switch for its getter, and `handler` is called on this dialog.
    struct Row {
        const char* key;
        float x;
        bool on;
        PellControlSwitch** slot;
        void (SettingSwitchesLayer::*handler)(engine::Ref*, int);
        const char* name;
    };
    const Row rows[] = {
        {"Music", musicX, AssistantUtils::getMusicAvailable(), &_music, &SettingSwitchesLayer::musicSwitchValueChange,
         "musicSwitchValueChange"},
        {"Sound", soundX, AssistantUtils::getSoundAvailable(), &_sound, &SettingSwitchesLayer::soundSwitchValueChange,
         "soundSwitchValueChange"},
    };
    for (const Row& row : rows) {
        engine::Label* caption = localizedLabel(row.key, 60.f);
        caption->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_RIGHT);
        caption->setPosition(row.x, y);
        parent->addChild(caption);

        PellControlSwitch* control = createSwitch();
        control->setOn(row.on);
        // Copied by value because the lambda lives on with the control, while `rows` is gone when
        // this method returns; a captured reference to `row` would dangle.
        const auto handler = row.handler;
        control->addTargetWithActionForControlEvents(
            [this, handler](engine::Ref* sender, engine::Control::EventType event) { (this->*handler)(sender, event); },
            engine::Control::VALUE_CHANGED);
        control->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
        control->setPosition(row.x + kSwitchGap, y);
        parent->addChild(control);
        // The flip has to happen on the control, because the handlers read the new state from
        // isOn(). Calling a handler alone would store the old value again.
        bindControl(control, row.name, [control] { control->setOn(!control->isOn(), true); });
        *row.slot = control;
    }
}

void SettingSwitchesLayer::musicSwitchValueChange(engine::Ref* sender, int) {
    AssistantUtils::playClickSound();
    auto* control = dynamic_cast<PellControlSwitch*>(sender);
    // A null sender, or one that is not a switch, gets the click but changes nothing.
    if (control == nullptr) return;
    // The stored flag decides how the switch is set when a settings screen is next built; the
    // audio engine needs its own call for the change to apply now.
    AssistantUtils::setMusicAvailable(control->isOn());
    VeskoAudioEngine::getInstance()->setBackgroundMusicEnable(control->isOn());
}

void SettingSwitchesLayer::soundSwitchValueChange(engine::Ref* sender, int) {
    auto* control = dynamic_cast<PellControlSwitch*>(sender);
    if (control != nullptr) {
        AssistantUtils::setSoundAvailable(control->isOn());
        VeskoAudioEngine::getInstance()->setEffectsEnable(control->isOn());
    }
    AssistantUtils::playClickSound();
}

// ---- the settings window -----------------------------------------------------------------------

bool SettingLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    engine::Button* back = buildFullScreenWindow(
        "closeBtnTouchUpInside", [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    const float reference = back->getPositionY();

    // The running height from which the next element is placed. With both balances on, the name
    // lies 349 below the back button, the money caption and value at 519 and 619, the invite pair
    // at 799 and 899, and the switches at 1109. With neither feature on, this start value puts the
    // switches at 44 + 210 = 254 below.
    float line = reference - 44.f;
    const bool money = AssistantUtils::canGameHongBaoFunc();
    const bool invite = AssistantUtils::canInvite();
    if (money || invite) {
        engine::Node* picture = AssistantUtils::getUserImageNode("");
        picture->setPosition(x, reference - 159.f);
        addChild(picture);
        engine::Label* name = engine::Label::createWithSystemFont(
            AssistantUtils::getUserName(), VeskoLibrary::CommonUtils::getSystemFont(VeskoLibrary::SystemFontWeightMedium),
            60.f);
        line = picture->getPositionY() - 190.f;
        name->setPosition(x, line);
        addChild(name);
        // `line` is captured by reference, so each call moves it down by `below` plus 100 and the
        // next balance, or the switch row, continues from there. The lambda must not outlive this
        // method.
        const auto balance = [this, x, &line](const char* key, float below, float amount) {
            engine::Label* caption = localizedLabel(key, 48.f);
            caption->setColor(kCaptionColor);
            line -= below;
            caption->setPosition(x, line);
            addChild(caption);
            engine::Label* value = createLabel("word7.fnt", number_texts::withMoney("MoneyWithUnit", amount), 60.f);
            value->setColor(kMoneyColor);
            line -= 100.f;
            value->setPosition(x, line);
            addChild(value);
        };
        if (money) balance("GameHongBao", 170.f, AssistantUtils::getVisibleTotalHongBao());
        if (invite) balance("InviteHongBao", 180.f, AssistantUtils::getInviteHongBao());
    }

    const float row = line - 210.f;
    addSwitchRow(this, x - 256.f, x + 212.f, row);

    // The first button slot. Logout takes it only for a logged-in player and moves level select
    // down by kButtonStep; otherwise level select stands here itself.
    float buttonY = row - 268.f;
    if (AssistantUtils::isLogin()) {
        engine::Button* logout = bindButton(
            createTextButton("Logout", 80.f, "btn-l-r.png"), "logoutBtnTouchUpInside",
            [this](engine::Ref* sender, int event) { logoutBtnTouchUpInside(sender, event); });
        logout->setPosition(x, buttonY);
        addChild(logout);
        buttonY -= kButtonStep;
    }
    engine::Button* levels =
        bindButton(createTextButton("LevelSelect", 80.f), "levelSelectBtnTouchUpInside",
                   [this](engine::Ref* sender, int event) { levelSelectBtnTouchUpInside(sender, event); });
    levels->setPosition(x, buttonY);
    addChild(levels);
    return true;
}

void SettingLayer::logoutBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    // The confirmation has to be a direct child of this window, because its own logout handler
    // removes its parent. If it cannot be created, the window stays as it is.
    if (LogoutLayer* confirm = LogoutLayer::create()) addChild(confirm);
}

void SettingLayer::levelSelectBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    if (LevelSelectLayer* levels = LevelSelectLayer::create()) addChild(levels);
}

// ---- the small settings panel ---------------------------------------------------------------------

bool SimpleSettingLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    engine::Scale9Sprite* panel =
        engine::Scale9Sprite::createWithSpriteFrameName("window-bg.png", engine::Rect(99.5f, 0.f, 1.f, 0.f));
    panel->setPreferredSize(engine::Size(900.f, 600.f));
    // Raising the panel by half the banner height centres it in the space above the banner.
    panel->setPosition(size.width / 2, size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2);
    addChild(panel);
    // The nodes below are children of the panel, so their positions count from its lower left
    // corner and not from the screen's.
    const engine::Size box = panel->getContentSize();

    engine::Button* close = bindButton(engine::Button::create("window-close.png"), "closeBtnTouchUpInside",
                                       [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    close->setPosition(box.width - 35.f, box.height - 35.f);
    panel->addChild(close);

    engine::Label* title = localizedLabel("SettingTitle", 72.f);
    title->setPosition(box.width / 2, box.height - 98.f);
    panel->addChild(title);

    // In the 900-wide panel the captions end at x = 200 and 660, and the 140-wide switches cover
    // 220 to 360 and 680 to 820.
    addSwitchRow(panel, box.width / 2 - 250.f, box.width / 2 + 210.f, 250.f);
    return true;
}

// ---- the logout confirmation -------------------------------------------------------------------------

bool LogoutLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;

    engine::Label* title = localizedLabel("LogoutTitle", 72.f);
    // The height is the label's own, measured before the box is set. A long translation then
    // shrinks into this box, which leaves 60 free on either side, instead of running off the
    // screen.
    title->setDimensions(size.width - 120.f, title->getContentSize().height);
    title->setOverflow(engine::Label::Overflow::SHRINK);
    title->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    title->setPosition(x, size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2 + 215.f);
    addChild(title);

    engine::Button* confirm =
        bindButton(createTextButton("LogoutConfrim", 80.f), "logoutBtnTouchUpInside",
                   [this](engine::Ref* sender, int event) { logoutBtnTouchUpInside(sender, event); });
    // Takes back the 215 added for the title, so this button sits at the exact middle of the space
    // above the banner, and the cancel button 195 below it.
    confirm->setPosition(x, title->getPositionY() - 215.f);
    addChild(confirm);

    engine::Label* text = nullptr;
    engine::Button* cancel = createPlainButton("LogoutCancel", 60.f, engine::Size(500.f, 90.f), &text);
    // 153 of 255 is 60 % opacity, which makes cancelling look secondary. createPlainButton hands
    // the label out through `text` for this; the button itself stays untouched.
    text->setOpacity(153);
    cancel->setPosition(x, confirm->getPositionY() - 195.f);
    bindButton(cancel, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    addChild(cancel);
    return true;
}

void LogoutLayer::logoutBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    // The stored values are cleared before the windows go, and are cleared even if this dialog has
    // no parent to remove.
    AssistantUtils::setUserCode("");
    AssistantUtils::setInviteHongBao(0.f);
    // The settings window goes, with this confirmation in it.
    const engine::RefPtr<LogoutLayer> keep(this);
    // Removing the window can release it and this layer with it; `keep` holds this object until
    // the handler returns. The window is removed directly, without going through
    // closeBtnTouchUpInside of either dialog.
    if (engine::Node* window = getParent()) window->removeFromParent();
}
