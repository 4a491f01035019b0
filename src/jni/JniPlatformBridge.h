// The platform bridge on a phone: static methods of the app's Java helper
// class called through JNI.
//
// The library keeps the Java VM it was loaded into and the helper class, found
// when the library is loaded (a thread the VM does not know could not find the
// app's classes by name later). A method is looked up by its class, name and
// literal type signature for every call; texts cross as UTF-16 Java strings
// (every Unicode text unchanged, not the VM's modified UTF-8). A method that
// cannot be found or that throws leaves no Java exception behind: the call
// answers false. A thread that the VM does not know is attached for the call
// and detached again.
#pragma once

#include <jni.h>

#include <string>

#include "services/PlatformBridge.h"

namespace VeskoLibrary {

class JniPlatformBridge : public PlatformBridge {
public:
    // The package of the app's Java classes, as JNI writes class names.
    static constexpr const char kJavaPackage[] = "org/pebblix/app/";

    static JniPlatformBridge* getInstance();

    // Keeps the VM and looks the helper class up with `env`, the loading
    // thread's environment. False when the helper class is not there (calls
    // then answer false).
    bool attach(JavaVM* vm, JNIEnv* env);
    JavaVM* getJavaVM() const { return _vm; }

    bool callStaticMethod(const std::string& className, const std::string& methodName,
                          const std::string& signature, const std::vector<JavaArgument>& arguments,
                          std::string& result) override;

    // Java strings to and from UTF-8 text; a null string is empty text.
    static std::string toUtf8(JNIEnv* env, jstring text);
    static jstring toJava(JNIEnv* env, const std::string& text);

private:
    JavaVM* _vm = nullptr;
    jclass _helper = nullptr;  // global reference
};

}  // namespace VeskoLibrary
