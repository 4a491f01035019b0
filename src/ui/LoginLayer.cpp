/*
 * Builds the login dialog and carries a login from the button tap to a stored user code. A tap
 * starts the platform login and puts up the overlay; the platform answers through the delegate
 * methods, and a success sends its code to the server, whose reply ends in replied(). These entry
 * points check isOpen() first, since an answer can arrive after the player has closed the dialog.
 * The overlay is kept in no field but looked up by its child name.
 */
#include "ui/LoginLayer.h"

#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/LocalLanguage.h"
#include "services/NumberTexts.h"
#include "ui/LoadingLayer.h"

namespace {

constexpr float kOverlaySeconds = 10.f;
constexpr int kLoginTimeout = 30;

std::string localized(const char* key) { return VeskoLibrary::LocalLanguage::localizedString(key); }

}  // namespace

bool LoginLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    const float centreY = size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2;

    engine::Label* title = createLabel("word1.fnt", number_texts::withNumber("LoginTitle", 1), 72.f);
    // The box keeps the height the text had without one, so a long title shrinks to the width
    // instead of growing taller.
    title->setDimensions(size.width - 120.f, title->getContentSize().height);
    title->setOverflow(engine::Label::Overflow::SHRINK);
    title->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    title->setPosition(x, centreY + 215.f);
    addChild(title);

    engine::Button* login = bindButton(createTextButton("LoginBtn", 80.f), "loginBtnTouchUpInside",
                                       [this](engine::Ref* sender, int event) { loginBtnTouchUpInside(sender, event); });
    login->setPosition(x, title->getPositionY() - 215.f);
    addChild(login);

    engine::Label* closeLabel = nullptr;
    engine::Button* close = createPlainButton("LoginClose", 60.f, engine::Size(500.f, 90.f), &closeLabel);
    closeLabel->setOpacity(153);
    close->setPosition(x, login->getPositionY() - 195.f);
    bindButton(close, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    addChild(close);
    return true;
}

void LoginLayer::loginBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    VeskoLibrary::LoginUtils::login(this);
    // Takes away the overlay of an earlier tap, so that two never stack under one name.
    removeOverlay();
    LoadingLayer* overlay = LoadingLayer::create(localized("Logining"));
    if (overlay == nullptr) return;
    overlay->setName(kLoadingName);
    addChild(overlay);
    overlay->scheduleOnce([this](float) { removeOverlay(); }, kOverlaySeconds, kAutoCloseKey);
}

void LoginLayer::loginSucceed(const char* code) {
    if (!isOpen()) return;
    // The reply may come after the dialog has closed: it is kept until then
    // and the reply is dropped.
    const engine::RefPtr<LoginLayer> self(this);
    AssistantUtils::connect(
        "wechatlogin", {{"code", code != nullptr ? code : ""}, {"platform", "2"}},
        [self](bool ok, const std::string& body) {
            if (self->isOpen()) self->replied(ok, body);
        },
        kLoginTimeout);
    // The server request has its own 30 s limit, so the 10 s job must not take the overlay away
    // meanwhile; replied() does that.
    if (engine::Node* overlay = getChildByName(kLoadingName)) overlay->unschedule(kAutoCloseKey);
}

void LoginLayer::replied(bool ok, const std::string& body) {
    removeOverlay();
    const std::string userCode = AssistantUtils::userCodeFromReply(ok, body);
    if (userCode.empty()) {
        AssistantUtils::showMsg(localized("LoginFailed"), 1.5f);
        return;
    }
    // Stored before the close, because the close callback may read it: showInvite() goes on only
    // when getUserCode() is not empty.
    AssistantUtils::setUserCode(userCode);
    // An event other than kTouchUpInside closes without the click sound.
    closeBtnTouchUpInside(nullptr, kTouchUpOutside);
}

void LoginLayer::loginFailed() {
    if (!isOpen()) return;
    removeOverlay();
    AssistantUtils::showMsg(localized("LoginFailed"), 1.5f);
}

void LoginLayer::loginCancelled() {
    if (!isOpen()) return;
    removeOverlay();
    AssistantUtils::showMsg(localized("LoginCancel"), 1.5f);
}
