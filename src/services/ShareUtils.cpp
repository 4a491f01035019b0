/*
 * Hands the text and flag to the Java method wechatShare, whose signature takes a String, then a
 * boolean.
 */
#include "services/ShareUtils.h"

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

void ShareUtils::share(float /*x*/, float /*y*/, const std::string& text, bool flag,
                       const std::function<void(bool)>& /*callback*/) {
    PlatformBridge::callVoid("wechatShare", "(Ljava/lang/String;Z)V", {text, flag});
}

}  // namespace VeskoLibrary
