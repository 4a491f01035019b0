// Turns the authorisation code of a platform login into the identity that
// names the player's account. The platform's login service cannot be reached
// from here, so the reference verifier takes the codes the desktop bridge
// hands out.
#pragma once

#include <optional>
#include <string>

namespace gameserver {

class LoginVerifier {
public:
    virtual ~LoginVerifier() = default;
    // The identity behind the code, or nothing with `refusal` set to the word
    // the game is answered ("illegal", "code2sessionfail").
    virtual std::optional<std::string> verify(const std::string& code, std::string& refusal) = 0;
};

// Accepts codes of 1 to 128 visible ASCII characters; the same code always
// names the same identity. Other codes cannot be exchanged
// ("code2sessionfail").
class DesktopLoginVerifier : public LoginVerifier {
public:
    std::optional<std::string> verify(const std::string& code, std::string& refusal) override;
};

}  // namespace gameserver
