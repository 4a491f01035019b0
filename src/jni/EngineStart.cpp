// The engine's start on the phone, and the app's trips to the background: the
// activity calls these once its view is ready and as the app leaves or returns
// to the screen, on the thread that runs the engine's frames.
#include <jni.h>

#include "app/Application.h"
#include "jni/JniPlatformBridge.h"

using VeskoLibrary::JniPlatformBridge;

extern "C" {

// Keeps the Java VM (the bridge needs it on every thread), makes the
// application object and finishes launching: the loading scene runs from the
// next frame on.
JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_startEngine(JNIEnv* env, jobject) {
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) == JNI_OK && JniPlatformBridge::getInstance()->getJavaVM() != vm) {
        JniPlatformBridge::getInstance()->attach(vm, env);
        VeskoLibrary::PlatformBridge::setInstance(JniPlatformBridge::getInstance());
    }
    Application::start()->applicationDidFinishLaunching();
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_enterBackground(JNIEnv*, jobject) {
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_enterForeground(JNIEnv*, jobject) {
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

}  // extern "C"
