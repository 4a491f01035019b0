/*
 * Starts a WeChat login through the platform bridge and passes the answer on to one remembered
 * listener. The holder keeps a plain pointer that it does not own, so a listener's destructor
 * clears it, and each answer is dropped when no listener is set.
 */
#include "services/LoginUtils.h"

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

namespace {
PellLoginDelegateHandle* g_loginHandle = nullptr;
}

LoginDelegate::~LoginDelegate() {
    // Tests the pointer instead of calling getInstance(), so a listener destroyed after
    // destroyInstance() does not create the holder again.
    if (g_loginHandle) g_loginHandle->forgetDelegate(this);
}

PellLoginDelegateHandle* PellLoginDelegateHandle::getInstance() {
    if (!g_loginHandle) g_loginHandle = new PellLoginDelegateHandle();
    return g_loginHandle;
}

void PellLoginDelegateHandle::destroyInstance() {
    delete g_loginHandle;
    g_loginHandle = nullptr;
}

void PellLoginDelegateHandle::forgetDelegate(LoginDelegate* delegate) {
    if (_delegate == delegate) _delegate = nullptr;
}

void PellLoginDelegateHandle::loginSucceed(const char* code) {
    // A null code reaches the listener as an empty string.
    if (_delegate) _delegate->loginSucceed(code ? code : "");
}

void PellLoginDelegateHandle::loginFailed() {
    if (_delegate) _delegate->loginFailed();
}

void PellLoginDelegateHandle::loginCancelled() {
    if (_delegate) _delegate->loginCancelled();
}

bool LoginUtils::available() {
    return PlatformBridge::callText("wechatAvailable", "()Ljava/lang/String;") == "1";
}

void LoginUtils::login(LoginDelegate* delegate) {
    if (!available()) return;
    // Stored before the call, so an answer given during the call already finds its listener.
    PellLoginDelegateHandle::getInstance()->setDelegate(delegate);
    PlatformBridge::callVoid("wechatLogin", "()V");
}

}  // namespace VeskoLibrary
