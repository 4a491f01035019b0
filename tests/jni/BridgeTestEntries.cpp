// The native side of the JNI bridge test: entries of the Java class
// org.pebblix.bridgetest.Native, which the Java test app calls. They run the
// real game code headlessly (the Java thread that calls stepFrames is the
// engine's main thread) and report back what the Java side checks.
#include <jni.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/Headless.h"
#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "board/GameScene.h"
#include "engine/network/CurlTransfer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "jni/JniPlatformBridge.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtils.h"
#include "services/LoginUtils.h"
#include "services/PlatformBridge.h"
#include "services/VideoAds.h"
#include "support/ReferenceServer.h"
#include "support/TempDir.h"
#include "ui/LoginLayer.h"
#include "ui/PopupLayer.h"
#include "SceneNames.h"
#include "ui/PropsUseLayer.h"

using VeskoLibrary::JavaArgument;
using VeskoLibrary::JniPlatformBridge;

namespace {

constexpr float kFrame = 1.f / 60.f;

std::thread::id g_mainThread;
std::unique_ptr<testsupport::TempDir> g_writable;
std::unique_ptr<testsupport::ReferenceServer> g_server;
GameScene* g_level = nullptr;  // retained while a video dialog test runs

// Records what reaches the delegates, and on which thread.
class Recorder : public VeskoLibrary::VideoAdsDelegate, public VeskoLibrary::LoginDelegate {
public:
    void onCompleted(int, int) override { note(); }
    void loginSucceed(const char* code) override {
        lastCode = code ? code : "";
        note();
    }
    void loginFailed() override { note(); }
    void loginCancelled() override { note(); }
    void reset() {
        count = 0;
        offMain = false;
        lastCode.clear();
    }
    void note() {
        ++count;
        if (std::this_thread::get_id() != g_mainThread) offMain = true;
    }
    int count = 0;
    bool offMain = false;
    std::string lastCode;
};
Recorder g_recorder;

jbyteArray bytes(JNIEnv* env, const std::string& text) {
    jbyteArray out = env->NewByteArray(jsize(text.size()));
    env->SetByteArrayRegion(out, 0, jsize(text.size()), reinterpret_cast<const jbyte*>(text.data()));
    return out;
}

std::string fromBytes(JNIEnv* env, jbyteArray array) {
    std::string text(std::size_t(env->GetArrayLength(array)), '\0');
    env->GetByteArrayRegion(array, 0, jsize(text.size()), reinterpret_cast<jbyte*>(text.data()));
    return text;
}

void step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->step(kFrame);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_org_pebblix_bridgetest_Native_setUp(JNIEnv*, jclass) {
    g_mainThread = std::this_thread::get_id();
    g_writable = std::make_unique<testsupport::TempDir>("pebblix-jni");
    Headless::Options options;
    options.writablePath = g_writable->path();
    options.seed = 5;
    Headless::setUp(options);
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    step(1);
}

JNIEXPORT void JNICALL Java_org_pebblix_bridgetest_Native_stepFrames(JNIEnv*, jclass, jint frames) { step(frames); }

JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_bridgeIsJni(JNIEnv*, jclass) {
    return VeskoLibrary::PlatformBridge::getInstance() == JniPlatformBridge::getInstance();
}

// Every method of the helper's table through the bridge, with a text, a flag and a number where the
// signature takes them; one line a call: "name signature ok|false result".
JNIEXPORT jobjectArray JNICALL Java_org_pebblix_bridgetest_Native_callEveryMethod(JNIEnv* env, jclass, jstring text) {
    const std::string argument = JniPlatformBridge::toUtf8(env, text);
    std::vector<std::string> lines;
    for (const VeskoLibrary::JavaMethod& method : VeskoLibrary::kPellUtilsMethods) {
        std::vector<JavaArgument> arguments;
        const std::string signature = method.signature;
        for (std::size_t i = 1; i < signature.size() && signature[i] != ')';) {
            if (signature[i] == 'L') {
                arguments.emplace_back(argument);
                i = signature.find(';', i) + 1;
            } else {
                if (signature[i] == 'Z') arguments.emplace_back(true);
                else arguments.emplace_back(7);
                ++i;
            }
        }
        std::string result;
        const bool ok = VeskoLibrary::PlatformBridge::getInstance()->callStaticMethod(
            VeskoLibrary::kPellUtilsClass, method.name, method.signature, arguments, result);
        lines.push_back(std::string(method.name) + " " + method.signature + (ok ? " ok " : " false ") + result);
    }
    jobjectArray out = env->NewObjectArray(jsize(lines.size()), env->FindClass("java/lang/String"), nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i)
        env->SetObjectArrayElement(out, jsize(i), JniPlatformBridge::toJava(env, lines[i]));
    return out;
}

// Calls that cannot be made: each must answer false and leave no exception pending.
JNIEXPORT jbooleanArray JNICALL Java_org_pebblix_bridgetest_Native_callMissing(JNIEnv* env, jclass) {
    VeskoLibrary::PlatformBridge* bridge = VeskoLibrary::PlatformBridge::getInstance();
    std::string result;
    const bool answers[] = {
        bridge->callStaticMethod("PellUtils", "videoIsReady", "()Z", {}, result),
        bridge->callStaticMethod("PellUtils", "noSuchMethod", "()V", {}, result),
        bridge->callStaticMethod("NoSuchHelper", "getVersion", "()Ljava/lang/String;", {}, result),
        bridge->callStaticMethod("PellUtils", "setClipboard", "(Ljava/lang/String;)V", {7}, result),
    };
    jboolean out[5];
    for (int i = 0; i < 4; ++i) out[i] = answers[i];
    out[4] = env->ExceptionCheck();
    jbooleanArray array = env->NewBooleanArray(5);
    env->SetBooleanArrayRegion(array, 0, 5, out);
    return array;
}

JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_videoIsReady(JNIEnv*, jclass) {
    return VeskoLibrary::VideoAds::isReady();
}

JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_loginAvailable(JNIEnv*, jclass) {
    return VeskoLibrary::LoginUtils::available();
}

JNIEXPORT jstring JNICALL Java_org_pebblix_bridgetest_Native_appVersion(JNIEnv* env, jclass) {
    return JniPlatformBridge::toJava(env, VeskoLibrary::CommonUtils::getAppVersion());
}

// The same call from a thread the VM does not know: it is attached for the call.
JNIEXPORT jstring JNICALL Java_org_pebblix_bridgetest_Native_appVersionFromNativeThread(JNIEnv* env, jclass) {
    std::string version;
    std::thread([&] { version = VeskoLibrary::CommonUtils::getAppVersion(); }).join();
    return JniPlatformBridge::toJava(env, version);
}

JNIEXPORT void JNICALL Java_org_pebblix_bridgetest_Native_copyText(JNIEnv* env, jclass, jbyteArray utf8) {
    VeskoLibrary::CommonUtils::copyToPasteboard(fromBytes(env, utf8));
}

JNIEXPORT void JNICALL Java_org_pebblix_bridgetest_Native_recordCallbacks(JNIEnv*, jclass) {
    g_recorder.reset();
    VeskoLibrary::VideoAds::addDelegate(&g_recorder);
    VeskoLibrary::PellLoginDelegateHandle::getInstance()->setDelegate(&g_recorder);
}

JNIEXPORT void JNICALL Java_org_pebblix_bridgetest_Native_stopRecording(JNIEnv*, jclass) {
    VeskoLibrary::VideoAds::removeDelegate(&g_recorder);
    VeskoLibrary::PellLoginDelegateHandle::getInstance()->forgetDelegate(&g_recorder);
}

JNIEXPORT jint JNICALL Java_org_pebblix_bridgetest_Native_recordedCount(JNIEnv*, jclass) { return g_recorder.count; }

JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_recordedOffMainThread(JNIEnv*, jclass) {
    return g_recorder.offMain;
}

JNIEXPORT jbyteArray JNICALL Java_org_pebblix_bridgetest_Native_lastLoginCode(JNIEnv* env, jclass) {
    return bytes(env, g_recorder.lastCode);
}

// ---- the real dialogs ----------------------------------------------------------------

// A level scene with the prop dialog for the anchor open, its use button tapped.
JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_openPropDialogAndTapUse(JNIEnv*, jclass) {
    g_level = GameScene::create(0, false);
    if (g_level == nullptr) return false;
    g_level->retain();
    engine::Director::getInstance()->replaceScene(g_level);
    step(2);
    PropsUseLayer* dialog = PropsUseLayer::create(1);
    g_level->addChild(dialog, 1000);
    step(60);  // the dialog has come up
    return dialog->invokeHandler("useBtnTouchUpInside");
}

// The dialogs open over the level, and the prop armed on the board.
JNIEXPORT jstring JNICALL Java_org_pebblix_bridgetest_Native_levelState(JNIEnv* env, jclass) {
    std::string state = "dialogs:";
    for (PopupLayer* dialog : PopupLayer::openDialogs(g_level)) state += " " + dialog->dialogClassName();
    state += "; armed: " + std::to_string(int(g_level->armedProp()));
    return JniPlatformBridge::toJava(env, state);
}

// The login dialog over a plain scene, talking to a reference server of its own; its login button tapped.
JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_openLoginDialogAndTapLogin(JNIEnv*, jclass) {
    g_server = std::make_unique<testsupport::ReferenceServer>();
    if (!g_server->ok()) return false;
    AssistantUtils::setServerUrl(g_server->baseUrl());
    engine::setExtraTrustedCertificates(g_server->certificate());
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->replaceScene(scene);
    step(2);
    LoginLayer* dialog = LoginLayer::create();
    scene->addChild(dialog);
    step(60);
    return dialog->invokeHandler("loginBtnTouchUpInside");
}

// Runs frames (in real time, so that the server's reply can arrive) until the login dialog has closed or
// `seconds` have passed; the stored user code, empty when none came.
JNIEXPORT jstring JNICALL Java_org_pebblix_bridgetest_Native_waitForLogin(JNIEnv* env, jclass, jint seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    while (std::chrono::steady_clock::now() < end && PopupLayer::topDialog(scene) != nullptr) {
        step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool closed = PopupLayer::topDialog(scene) == nullptr;
    return JniPlatformBridge::toJava(env, closed ? AssistantUtils::getUserCode() : std::string("(still open)"));
}

// The class of the running scene, as the app's scenes name themselves.
JNIEXPORT jstring JNICALL Java_org_pebblix_bridgetest_Native_runningScene(JNIEnv* env, jclass) {
    return JniPlatformBridge::toJava(env, jnitest::runningSceneName());
}

JNIEXPORT jboolean JNICALL Java_org_pebblix_bridgetest_Native_frameLoopStopped(JNIEnv*, jclass) {
    return !engine::Director::getInstance()->isAnimating();
}

JNIEXPORT void JNICALL Java_org_pebblix_bridgetest_Native_tearDown(JNIEnv*, jclass) {
    if (g_level) g_level->release();
    g_level = nullptr;
    engine::Director::getInstance()->reset();
    g_server.reset();
    g_writable.reset();
}

}  // extern "C"
