/*
 * Routes static Java calls to the bridge in use and checks arguments against JNI signatures.
 * callVoid and callText look the bridge up on each call, so a bridge installed with setInstance
 * takes effect from the next one. The signature checks are free functions without state, which a
 * bridge can use to refuse a call that does not fit.
 */
#include "services/PlatformBridge.h"

#include "services/PlatformBridgeDesktop.h"

namespace VeskoLibrary {

namespace {

PlatformBridge* g_installed = nullptr;

// The kinds of the parameters in a JNI signature's parenthesised list, or false
// when the list holds a kind the helper does not use.
bool parameterKinds(std::string_view signature, std::vector<char>& kinds) {
    if (signature.empty() || signature.front() != '(') return false;
    const std::size_t close = signature.find(')');
    if (close == std::string_view::npos) return false;
    // The text between the parentheses: "(Ljava/lang/String;Z)V" leaves "Ljava/lang/String;Z",
    // which the loop turns into the kinds S and Z.
    std::string_view params = signature.substr(1, close - 1);
    constexpr std::string_view kString = "Ljava/lang/String;";
    while (!params.empty()) {
        if (params.substr(0, kString.size()) == kString) {
            kinds.push_back('S');
            params.remove_prefix(kString.size());
        } else if (params.front() == 'Z' || params.front() == 'I') {
            kinds.push_back(params.front());
            params.remove_prefix(1);
        } else {
            // The kinds may already hold earlier parameters here, so they mean something only when
            // the result is true.
            return false;
        }
    }
    return true;
}

}  // namespace

bool argumentsMatchSignature(std::string_view signature, const std::vector<JavaArgument>& arguments) {
    std::vector<char> kinds;
    // The counts must agree before the loop, which indexes the arguments by the position of each
    // kind.
    if (!parameterKinds(signature, kinds) || kinds.size() != arguments.size()) return false;
    for (std::size_t n = 0; n < kinds.size(); ++n) {
        const JavaArgument& a = arguments[n];
        // The type must match exactly: an int does not pass for Z, nor a bool for I.
        const bool fits = (kinds[n] == 'S' && std::holds_alternative<std::string>(a)) ||
                          (kinds[n] == 'Z' && std::holds_alternative<bool>(a)) ||
                          (kinds[n] == 'I' && std::holds_alternative<int>(a));
        if (!fits) return false;
    }
    return true;
}

bool signatureReturnsText(std::string_view signature) {
    const std::size_t close = signature.find(')');
    return close != std::string_view::npos && signature.substr(close + 1) == "Ljava/lang/String;";
}

PlatformBridge* PlatformBridge::getInstance() {
    return g_installed ? g_installed : DesktopPlatformBridge::getInstance();
}

void PlatformBridge::setInstance(PlatformBridge* bridge) { g_installed = bridge; }

bool PlatformBridge::callVoid(const char* methodName, const char* signature,
                              const std::vector<JavaArgument>& arguments) {
    std::string ignored;
    return getInstance()->callStaticMethod(kPellUtilsClass, methodName, signature, arguments, ignored);
}

std::string PlatformBridge::callText(const char* methodName, const char* signature, bool* found) {
    std::string result;
    const bool ok = getInstance()->callStaticMethod(kPellUtilsClass, methodName, signature, {}, result);
    if (found) *found = ok;
    // Drops text a bridge may have left on failure. Only `found` tells a failed call from an empty
    // answer.
    if (!ok) result.clear();
    return result;
}

}  // namespace VeskoLibrary
