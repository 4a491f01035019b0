/*
 * Calls static Java methods from native threads and converts text between UTF-8 and Java strings.
 * attach stores the VM and a lasting reference to the helper class, and callStaticMethod relies on
 * both. A call checks the signature first, then gets an environment for the current thread, looks
 * up class and method, converts the arguments and makes the call. A Java exception is cleared
 * along the way and reported as false, because most JNI functions must not run while one is
 * pending.
 */
#include "jni/JniPlatformBridge.h"

#include <variant>

#include "services/Utf16.h"

namespace VeskoLibrary {

namespace {

// The calling thread's environment, attached to the VM for as long as this lives when it was not.
class ThreadEnv {
public:
    explicit ThreadEnv(JavaVM* vm) : _vm(vm) {
        if (!vm) return;
        void* env = nullptr;
        const jint state = vm->GetEnv(&env, JNI_VERSION_1_6);
        if (state == JNI_OK) {
            _env = static_cast<JNIEnv*>(env);
        } else if (state == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&_env), nullptr) == JNI_OK) {
            // Set only when this object did the attaching. Detaching a thread that was already
            // attached would take the environment away from the code further up its stack.
            _attached = true;
        }
    }
    ~ThreadEnv() {
        if (_attached) _vm->DetachCurrentThread();
    }
    // A copy would detach the same thread a second time.
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;
    JNIEnv* get() const { return _env; }

private:
    JavaVM* _vm;
    JNIEnv* _env = nullptr;
    bool _attached = false;
};

// Clears a pending Java exception; true when there was one.
bool cleared(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

JniPlatformBridge* JniPlatformBridge::getInstance() {
    static JniPlatformBridge bridge;
    return &bridge;
}

bool JniPlatformBridge::attach(JavaVM* vm, JNIEnv* env) {
    _vm = vm;
    // attach can run more than once, at library load and again at engine start, so the earlier
    // global reference is released instead of leaking.
    if (_helper) {
        env->DeleteGlobalRef(_helper);
        _helper = nullptr;
    }
    jclass found = env->FindClass((std::string(kJavaPackage) + kPellUtilsClass).c_str());
    if (cleared(env) || !found) return false;
    // The reference from FindClass is local to this thread and native call; the global one stays
    // valid for later calls on other threads.
    _helper = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
    return _helper != nullptr;
}

std::string JniPlatformBridge::toUtf8(JNIEnv* env, jstring text) {
    if (!text) return {};
    const jsize length = env->GetStringLength(text);
    // Copies UTF-16 units rather than using JNI's own UTF functions, whose modified UTF-8 encodes
    // a character above U+FFFF as two three-byte surrogates.
    std::u16string units(std::size_t(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return utf16ToUtf8(units);
}

jstring JniPlatformBridge::toJava(JNIEnv* env, const std::string& text) {
    const std::u16string units = utf8ToUtf16(text);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), jsize(units.size()));
}

bool JniPlatformBridge::callStaticMethod(const std::string& className, const std::string& methodName,
                                         const std::string& signature, const std::vector<JavaArgument>& arguments,
                                         std::string& result) {
    result.clear();
    const bool returnsText = signatureReturnsText(signature);
    if (!argumentsMatchSignature(signature, arguments)) return false;
    // Text and void are the two return kinds handled below: "(I)V" passes, as what follows the
    // bracket is "V".
    if (!returnsText && signature.substr(signature.find(')') + 1) != "V") return false;
    ThreadEnv threadEnv(_vm);
    JNIEnv* env = threadEnv.get();
    if (!env) return false;
    // Local references made here go with the frame, also on a thread attached only for this call.
    if (env->PushLocalFrame(jint(arguments.size()) + 4) != 0) {
        cleared(env);
        return false;
    }
    bool ok = false;
    jclass cls = nullptr;
    // On a thread attached from native code, FindClass searches the system class loader, which
    // doesn't know the app's classes. The class kept by attach needs no search.
    if (className == kPellUtilsClass) {
        cls = _helper;
    } else {
        cls = env->FindClass((std::string(kJavaPackage) + className).c_str());
        if (cleared(env)) cls = nullptr;
    }
    jmethodID method = cls ? env->GetStaticMethodID(cls, methodName.c_str(), signature.c_str()) : nullptr;
    if (cleared(env)) method = nullptr;
    if (method) {
        // A jvalue is a bare union, and Java reads the member that the signature names. The match
        // checked at the top is what keeps the member filled here the right one.
        std::vector<jvalue> values(arguments.size());
        bool made = true;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (const auto* text = std::get_if<std::string>(&arguments[i])) {
                values[i].l = toJava(env, *text);
                if (!values[i].l) made = false;
            } else if (const auto* flag = std::get_if<bool>(&arguments[i])) {
                values[i].z = *flag ? JNI_TRUE : JNI_FALSE;
            } else {
                values[i].i = jint(std::get<int>(arguments[i]));
            }
        }
        if (made && !cleared(env)) {
            if (returnsText) {
                auto answer = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, values.data()));
                // After an exception the returned reference means nothing, so it is read only when
                // none was pending.
                if (!cleared(env)) {
                    // A null answer from Java becomes empty text and still counts as success.
                    result = toUtf8(env, answer);
                    ok = !cleared(env);
                    if (!ok) result.clear();
                }
            } else {
                env->CallStaticVoidMethodA(cls, method, values.data());
                ok = !cleared(env);
            }
        }
        cleared(env);
    }
    // Runs before threadEnv goes out of scope and may detach the thread. Null is passed because no
    // local reference has to outlive the frame: result is already a native copy.
    env->PopLocalFrame(nullptr);
    return ok;
}

}  // namespace VeskoLibrary
