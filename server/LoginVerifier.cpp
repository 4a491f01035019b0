/*
 * Makes an identity from a login code by checking its form and adding a prefix, with no lookup and
 * no stored state.
 */
#include "LoginVerifier.h"

namespace gameserver {

std::optional<std::string> DesktopLoginVerifier::verify(const std::string& code, std::string& refusal) {
    bool visible = !code.empty() && code.size() <= 128;
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7f).
    for (const char c : code) visible = visible && c > ' ' && c < 0x7f;
    if (!visible) {
        refusal = "code2sessionfail";
        return std::nullopt;
    }
    return "desktop:" + code;
}

}  // namespace gameserver
