// The library's JNI entry points: the load hook that keeps the Java VM and
// installs the JNI bridge, and the native methods of the app's main activity
// (org.pebblix.app.PebblixActivity), which hand each event to the engine's
// main thread.
#include <jni.h>

#include "jni/JniPlatformBridge.h"
#include "services/PlatformBridgeNative.h"

namespace activity = VeskoLibrary::activity;
using VeskoLibrary::JniPlatformBridge;

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    JniPlatformBridge* bridge = JniPlatformBridge::getInstance();
    bridge->attach(vm, static_cast<JNIEnv*>(env));
    VeskoLibrary::PlatformBridge::setInstance(bridge);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_videoReward(JNIEnv*, jobject) { activity::videoReward(); }

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_loginOK(JNIEnv* env, jobject, jstring code) {
    activity::loginOK(JniPlatformBridge::toUtf8(env, code));
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_loginCancel(JNIEnv*, jobject) { activity::loginCancel(); }

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_loginFaild(JNIEnv*, jobject) { activity::loginFaild(); }

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_bannerReady(JNIEnv*, jobject) { activity::bannerReady(); }

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_videoReady(JNIEnv*, jobject) { activity::videoReady(); }

}  // extern "C"
