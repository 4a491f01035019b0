// The WeChat login dialog. Its login button starts the platform's login under a
// loading overlay; the code that comes back is exchanged at the game server
// ("wechatlogin") for the user code, which is stored before the dialog closes
// by itself. Failures and cancellations show a toast and leave the dialog open.
#pragma once

#include "services/LoginUtils.h"
#include "ui/PopupLayer.h"

class LoginLayer : public PopupLayer, public VeskoLibrary::LoginDelegate {
public:
    // Name of the overlay and key of its 10 s job, which takes it away again
    // when the platform never answers.
    static constexpr const char* kLoadingName = "LoadingLayer";
    static constexpr const char* kAutoCloseKey = "AutoClose";

    static LoginLayer* create() { return engine::createWithInit<LoginLayer>(); }
    bool init() override;
    std::string dialogClassName() const override { return "LoginLayer"; }

    void loginBtnTouchUpInside(engine::Ref* sender, int event);

    void loginSucceed(const char* code) override;
    void loginFailed() override;
    void loginCancelled() override;

private:
    // Whether the dialog is still open (a late answer may find it closed).
    bool isOpen() const { return getParent() != nullptr; }
    void replied(bool ok, const std::string& body);
    void removeOverlay() { removeChildByName(kLoadingName); }
};
