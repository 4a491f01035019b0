// The GL view's native methods of the app's main activity
// (org.pebblix.app.PebblixActivity): the context it asks for, the folders, the
// surface's life, frames, touches and the back key. See GlView.
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Application.h"
#include "jni/JniPlatformBridge.h"
#include "platform/GlView.h"

using VeskoLibrary::JniPlatformBridge;

namespace {

// Carries the activity's calls over to the one GlView instance, converting Java strings and arrays
// to C++ values on the way. Touches and the back key share one path, GlView's queue, which takes a
// kind and a list of points: a single touch becomes a list of one, moves and cancels bring
// several, and the back key an empty list. Surface and frame calls go to GlView directly. No state
// is kept here between calls.
std::vector<GlView::TouchPoint> pointsOf(JNIEnv* env, jintArray ids, jfloatArray xs, jfloatArray ys) {
    std::vector<GlView::TouchPoint> points;
    if (!ids || !xs || !ys) return points;
    // The shortest array sets the count, which keeps the three region copies below in bounds. With
    // 3 ids, 3 xs and 2 ys, two points come out and the third id is dropped.
    const jsize n = std::min({env->GetArrayLength(ids), env->GetArrayLength(xs), env->GetArrayLength(ys)});
    std::vector<jint> id(static_cast<std::size_t>(n));
    std::vector<jfloat> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    // The region calls copy into the vectors, so no Java array stays pinned and nothing has to be
    // released on return.
    env->GetIntArrayRegion(ids, 0, n, id.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    for (jsize i = 0; i < n; ++i) points.push_back({id[std::size_t(i)], x[std::size_t(i)], y[std::size_t(i)]});
    return points;
}

void queueOne(GlView::Input kind, jint id, jfloat x, jfloat y) {
    GlView::instance().queue(kind, {GlView::TouchPoint{id, x, y}});
}

}  // namespace

extern "C" {

// Red, green, blue, alpha, depth and stencil bits, for the view's config chooser.
JNIEXPORT jintArray JNICALL Java_org_pebblix_app_PebblixActivity_contextAttributes(JNIEnv* env, jobject) {
    const engine::ContextAttributes& a = Application::kContextAttributes;
    // In Java the position in the array is a value's only label, so a change of order here needs
    // the same change in the code that reads it.
    const jint bits[6] = {a.red, a.green, a.blue, a.alpha, a.depth, a.stencil};
    jintArray out = env->NewIntArray(6);
    // NewIntArray gives null with an OutOfMemoryError pending; the null is returned as it is and
    // Java sees the error.
    if (out) env->SetIntArrayRegion(out, 0, 6, bits);
    return out;
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_setFolders(JNIEnv* env, jobject, jstring content,
                                                                       jstring writable) {
    GlView::instance().setFolders(JniPlatformBridge::toUtf8(env, content), JniPlatformBridge::toUtf8(env, writable));
}

JNIEXPORT jboolean JNICALL Java_org_pebblix_app_PebblixActivity_surfaceCreated(JNIEnv*, jobject) {
    std::string error;
    if (GlView::instance().surfaceCreated(&error)) return JNI_TRUE;
    // Java learns just true or false; the reason for a failure goes to stderr.
    std::fprintf(stderr, "E/main: the GL view cannot draw: %s\n", error.c_str());
    return JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_surfaceChanged(JNIEnv*, jobject, jint width, jint height) {
    GlView::instance().surfaceChanged(width, height);
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_drawFrame(JNIEnv*, jobject) {
    GlView::instance().drawFrame();
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_touchBegan(JNIEnv*, jobject, jint id, jfloat x, jfloat y) {
    queueOne(GlView::Input::Began, id, x, y);
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_touchesMoved(JNIEnv* env, jobject, jintArray ids,
                                                                         jfloatArray xs, jfloatArray ys) {
    GlView::instance().queue(GlView::Input::Moved, pointsOf(env, ids, xs, ys));
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_touchEnded(JNIEnv*, jobject, jint id, jfloat x, jfloat y) {
    queueOne(GlView::Input::Ended, id, x, y);
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_touchesCancelled(JNIEnv* env, jobject, jintArray ids,
                                                                             jfloatArray xs, jfloatArray ys) {
    // If an array is null, a Cancelled entry is still queued, with no points in it.
    GlView::instance().queue(GlView::Input::Cancelled, pointsOf(env, ids, xs, ys));
}

JNIEXPORT void JNICALL Java_org_pebblix_app_PebblixActivity_backKey(JNIEnv*, jobject) {
    GlView::instance().queue(GlView::Input::Back, {});
}

}  // extern "C"
