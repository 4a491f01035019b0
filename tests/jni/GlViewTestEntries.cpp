// The native side of the GL view test: entries of the Java class
// org.pebblix.gltest.GlNative. They stand where the phone's system stands (a
// headless OpenGL ES 2 context from Mesa's EGL made current on the Java thread,
// the game server) and tell the Java side what it checks: the running scene,
// where to touch, the frame the GL view drew and the software renderer's frame
// of the same state.
#include <jni.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "board/GameScene.h"
#include "engine/network/CurlTransfer.h"
#include "engine/platform/Seams.h"
#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/scene/Director.h"
#include "engine/ui/Control.h"
#include "jni/JniPlatformBridge.h"
#include "platform/GlView.h"
#include "player/AssistantUtils.h"
#include "sim/Headless.h"
#include "support/BoardMoves.h"
#include "support/EglContext.h"
#include "support/ReferenceServer.h"
#include "ui/PopupLayer.h"
#include "SceneNames.h"

using VeskoLibrary::JniPlatformBridge;

namespace {

std::unique_ptr<testsupport::EglContext> g_context;
std::unique_ptr<testsupport::ReferenceServer> g_server;

engine::Director* director() { return engine::Director::getInstance(); }

GameScene* level() { return dynamic_cast<GameScene*>(director()->getRunningScene()); }

// A world point in view pixels (origin top-left).
engine::Vec2 viewPixel(const engine::Vec2& world) {
    const engine::Size& frame = director()->getFrameSize();
    const float scale = frame.height / director()->getVisibleSize().height;
    const engine::Vec2 origin = director()->getVisibleOrigin();
    return {(world.x - origin.x) * scale, frame.height - (world.y - origin.y) * scale};
}

jfloatArray floats(JNIEnv* env, const std::vector<float>& values) {
    jfloatArray out = env->NewFloatArray(jsize(values.size()));
    env->SetFloatArrayRegion(out, 0, jsize(values.size()), values.data());
    return out;
}

jbyteArray bytes(JNIEnv* env, const uint8_t* data, std::size_t size) {
    jbyteArray out = env->NewByteArray(jsize(size));
    env->SetByteArrayRegion(out, 0, jsize(size), reinterpret_cast<const jbyte*>(data));
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_pebblix_gltest_GlNative_makeContext(JNIEnv* env, jclass, jint width, jint height,
                                                                        jintArray bits) {
    jint b[6] = {};
    env->GetIntArrayRegion(bits, 0, 6, b);
    g_context.reset();
    g_context = std::make_unique<testsupport::EglContext>(width, height, engine::ContextAttributes{b[0], b[1], b[2], b[3], b[4], b[5]});
    return g_context->ok();
}

JNIEXPORT jstring JNICALL Java_org_pebblix_gltest_GlNative_contextError(JNIEnv* env, jclass) {
    return JniPlatformBridge::toJava(env, g_context ? g_context->error() : "no context");
}

JNIEXPORT void JNICALL Java_org_pebblix_gltest_GlNative_destroyContext(JNIEnv*, jclass) { g_context.reset(); }

// The bits the current context has: red, green, blue, alpha, depth, stencil.
JNIEXPORT jintArray JNICALL Java_org_pebblix_gltest_GlNative_contextBits(JNIEnv* env, jclass) {
    jint bits[6] = {};
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i) {
        GLint v = 0;
        glGetIntegerv(names[i], &v);
        bits[i] = v;
    }
    jintArray out = env->NewIntArray(6);
    env->SetIntArrayRegion(out, 0, 6, bits);
    return out;
}

// A reference game server for the loading scene to ask, and a fixed sequence for the random device.
JNIEXPORT jboolean JNICALL Java_org_pebblix_gltest_GlNative_startServer(JNIEnv*, jclass, jint seed) {
    g_server = std::make_unique<testsupport::ReferenceServer>();
    if (!g_server->ok()) return false;
    AssistantUtils::setServerUrl(g_server->baseUrl());
    engine::setExtraTrustedCertificates(g_server->certificate());
    engine::seams::useSeededRandomDevice(uint32_t(seed));
    return true;
}

JNIEXPORT jstring JNICALL Java_org_pebblix_gltest_GlNative_runningScene(JNIEnv* env, jclass) {
    return JniPlatformBridge::toJava(env, jnitest::runningSceneName());
}

JNIEXPORT jboolean JNICALL Java_org_pebblix_gltest_GlNative_introductionShown(JNIEnv*, jclass) {
    GameScene* scene = level();
    return scene && scene->introductionLayer;
}

// The level has handed the move over and nothing of a move is under way (a dialog may be open over it).
JNIEXPORT jboolean JNICALL Java_org_pebblix_gltest_GlNative_atRest(JNIEnv*, jclass) {
    GameScene* scene = level();
    return scene && !director()->isInTransition() && testsupport::atRest(*scene);
}

JNIEXPORT jint JNICALL Java_org_pebblix_gltest_GlNative_movesLeft(JNIEnv*, jclass) {
    GameScene* scene = level();
    return scene ? scene->flow.steps : -1;
}

// The view pixels of two cells whose swap lines pieces up: x1, y1, x2, y2; empty when there is none.
JNIEXPORT jfloatArray JNICALL Java_org_pebblix_gltest_GlNative_swapCells(JNIEnv* env, jclass) {
    GameScene* scene = level();
    if (!scene) return floats(env, {});
    const auto swap = testsupport::topmostSwap(*scene);
    if (!swap) return floats(env, {});
    std::vector<float> out;
    for (int cell : {swap->first, swap->second}) {
        const engine::Vec2 p = viewPixel(scene->layers.boardLayer->convertToWorldSpace(scene->board.blocks[std::size_t(cell)].position));
        out.insert(out.end(), {p.x, p.y});
    }
    return floats(env, out);
}

// The view pixel at the middle of the level's button bound to the handler; empty when there is none.
JNIEXPORT jfloatArray JNICALL Java_org_pebblix_gltest_GlNative_buttonPixel(JNIEnv* env, jclass, jstring handler) {
    GameScene* scene = level();
    engine::Control* button = scene ? scene->buttonHandlers().button(JniPlatformBridge::toUtf8(env, handler)) : nullptr;
    if (!button) return floats(env, {});
    const engine::Size size = button->getContentSize();
    const engine::Vec2 p = viewPixel(button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    return floats(env, {p.x, p.y});
}

JNIEXPORT jstring JNICALL Java_org_pebblix_gltest_GlNative_topDialog(JNIEnv* env, jclass) {
    engine::Scene* scene = director()->getRunningScene();
    PopupLayer* dialog = scene ? PopupLayer::topDialog(scene) : nullptr;
    return JniPlatformBridge::toJava(env, dialog ? dialog->dialogClassName() : "");
}

// The visible part of the design, in design units: width, height.
JNIEXPORT jfloatArray JNICALL Java_org_pebblix_gltest_GlNative_visibleSize(JNIEnv* env, jclass) {
    const engine::Size& size = director()->getVisibleSize();
    return floats(env, {size.width, size.height});
}

JNIEXPORT jboolean JNICALL Java_org_pebblix_gltest_GlNative_frameLoopStopped(JNIEnv*, jclass) {
    return !director()->isAnimating();
}

// The frame the GL view drew last, premultiplied RGBA rows from the top.
JNIEXPORT jbyteArray JNICALL Java_org_pebblix_gltest_GlNative_glFrame(JNIEnv* env, jclass) {
    const std::vector<uint8_t> pixels = GlView::instance().renderer().readFrame();
    return bytes(env, pixels.data(), pixels.size());
}

// The same state drawn by the software renderer at the frame's size.
JNIEXPORT jbyteArray JNICALL Java_org_pebblix_gltest_GlNative_softwareFrame(JNIEnv* env, jclass) {
    const engine::Size& frame = director()->getFrameSize();
    engine::Canvas canvas(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    engine::drawScreen(renderer);
    return bytes(env, canvas.data(), std::size_t(canvas.width()) * std::size_t(canvas.height()) * 4);
}

JNIEXPORT void JNICALL Java_org_pebblix_gltest_GlNative_writePng(JNIEnv* env, jclass, jstring path, jbyteArray rgba,
                                                                 jint width, jint height) {
    engine::Canvas canvas(width, height);
    env->GetByteArrayRegion(rgba, 0, width * height * 4, reinterpret_cast<jbyte*>(canvas.data()));
    engine::PngFile::write(JniPlatformBridge::toUtf8(env, path), canvas);
}

JNIEXPORT void JNICALL Java_org_pebblix_gltest_GlNative_tearDown(JNIEnv*, jclass) {
    director()->reset();
    g_server.reset();
    GlView::instance().renderer().forgetContext();
    g_context.reset();
}

}  // extern "C"
