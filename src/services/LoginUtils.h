// WeChat login: the listener interface, its holder and the calls.
#pragma once

namespace VeskoLibrary {

// The object waiting for a login. It is forgotten by the holder when it is
// destroyed, so a late answer never reaches a listener that is gone.
class LoginDelegate {
public:
    LoginDelegate() = default;
    LoginDelegate(const LoginDelegate&) = delete;
    LoginDelegate& operator=(const LoginDelegate&) = delete;
    virtual ~LoginDelegate();

    virtual void loginSucceed(const char* code) = 0;
    virtual void loginFailed() = 0;
    virtual void loginCancelled() = 0;
};

// Holds the one listener of the login in progress (none at first). The listener
// stays after an answer; the next login replaces it.
class PellLoginDelegateHandle {
public:
    static PellLoginDelegateHandle* getInstance();
    static void destroyInstance();

    void setDelegate(LoginDelegate* delegate) { _delegate = delegate; }
    LoginDelegate* getDelegate() const { return _delegate; }
    // Drops the listener if it is the one given.
    void forgetDelegate(LoginDelegate* delegate);

    // Forward to the listener when there is one.
    void loginSucceed(const char* code);
    void loginFailed();
    void loginCancelled();

private:
    PellLoginDelegateHandle() = default;
    LoginDelegate* _delegate = nullptr;
};

class LoginUtils {
public:
    // Available only when the Java part answers exactly "1".
    static bool available();
    // Does nothing when WeChat is not available; otherwise keeps the listener
    // (replacing an earlier one) and starts the login.
    static void login(LoginDelegate* delegate);
};

}  // namespace VeskoLibrary
