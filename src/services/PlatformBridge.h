// The boundary to the app's Java part.
//
// Native code reaches the Java helper class through static method calls shaped
// like JNI: a class name, a method name, a JNI type signature, the arguments and,
// for methods that return a string, a text result. `PlatformBridge` is that call
// interface; on a phone it is backed by JNI, on the desktop by
// `DesktopPlatformBridge`, which answers as a phone would.
//
// The answers that come later (a video was watched, a login ended) come back
// through the native callbacks in PlatformBridgeNative.h.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace VeskoLibrary {

// One argument of a Java call: a Java string (from UTF-8 text), a boolean or an int.
using JavaArgument = std::variant<std::string, bool, int>;

// The Java helper class whose static methods the module calls.
inline constexpr const char kPellUtilsClass[] = "PellUtils";

// One entry of the Java helper's method table.
struct JavaMethod {
    const char* name;
    const char* signature;
};

// Every static method of the Java helper that the module calls, with its type signature.
// A name may appear with more than one signature ("cancelLocalNotification").
inline constexpr JavaMethod kPellUtilsMethods[] = {
    {"getVersion", "()Ljava/lang/String;"},
    {"skipMarket", "()V"},
    {"bannerLoad", "()V"},
    {"bannerRemove", "()V"},
    {"bannerHide", "()V"},
    {"bannerShow", "()V"},
    {"interstitialLoad", "()V"},
    {"interstitialShow", "()V"},
    {"videoLoad", "()V"},
    {"videoIsReady", "()Ljava/lang/String;"},
    {"videoShow", "()V"},
    {"nativeLoad", "()V"},
    {"nativeHide", "()V"},
    {"nativeShow", "()V"},
    {"nativeRemove", "()V"},
    {"wechatAvailable", "()Ljava/lang/String;"},
    {"wechatLogin", "()V"},
    {"wechatShare", "(Ljava/lang/String;Z)V"},
    {"appShare", "(Ljava/lang/String;)V"},
    {"setClipboard", "(Ljava/lang/String;)V"},
    {"scheduleLocalNotification", "(Ljava/lang/String;)V"},
    {"scheduleLocalNotificationOnce", "(Ljava/lang/String;Ljava/lang/String;I)V"},
    {"cancelLocalNotification", "(Ljava/lang/String;)V"},
    {"cancelLocalNotification", "()V"},
};

// Whether `arguments` fit the parameter list of a JNI type signature: only the
// parameter kinds the helper uses are known (String as text, Z as bool, I as int).
bool argumentsMatchSignature(std::string_view signature, const std::vector<JavaArgument>& arguments);
// Whether the signature's return type is java.lang.String.
bool signatureReturnsText(std::string_view signature);

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    // Calls a static Java method. Returns false when the class or the method with
    // that signature cannot be found (nothing happens then). For methods returning
    // a string, `result` receives its text (UTF-8); otherwise it is left empty.
    virtual bool callStaticMethod(const std::string& className, const std::string& methodName,
                                  const std::string& signature, const std::vector<JavaArgument>& arguments,
                                  std::string& result) = 0;

    // The bridge in use: the one installed with setInstance, else the desktop bridge.
    static PlatformBridge* getInstance();
    // Installs a bridge (not owned; it must outlive its use). Null restores the desktop bridge.
    static void setInstance(PlatformBridge* bridge);

    // Convenience calls on the helper class through the bridge in use.
    // A void method; false when it cannot be found.
    static bool callVoid(const char* methodName, const char* signature,
                         const std::vector<JavaArgument>& arguments = {});
    // A method returning a string; empty text when it cannot be found.
    static std::string callText(const char* methodName, const char* signature, bool* found = nullptr);
};

}  // namespace VeskoLibrary
