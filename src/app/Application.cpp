/*
 * Owns the single application object and turns the platform's events (launch, back key,
 * background, foreground) into calls on the director, the audio engine and the dialogs. The object
 * holds no state of its own; what it sets up lives in the engine's shared instances. Sound changes
 * at launch and on return are posted to the main thread's queue, while the rest runs at once in
 * the caller.
 */
#include "app/Application.h"

#include <cstdio>
#include <memory>

#include "BuildSettings.h"
#include "app/LoadingScene.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/Texture2D.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Scene.h"
#include "player/AssistantUtils.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/PopupLayer.h"

namespace {

// The slot is made on first use and owns the object, so a pointer from start() or getInstance()
// dangles after destroyInstance() or another start().
std::unique_ptr<Application>& current() {
    static std::unique_ptr<Application> application;
    return application;
}

engine::Director* director() { return engine::Director::getInstance(); }

void postToMainThread(std::function<void()> task) {
    director()->getScheduler()->performFunctionInMainThread(std::move(task));
}

}  // namespace

Application* Application::start() {
    std::fprintf(stderr, "D/main: %s native module started\n", kViewTitle);
    // The constructor is private, so std::make_unique could not reach it. The new object is
    // complete before reset() deletes the old one.
    current().reset(new Application());
    return current().get();
}

Application* Application::getInstance() { return current().get(); }

void Application::destroyInstance() { current().reset(); }

bool Application::applicationDidFinishLaunching() {
    // A view that was set before launch is kept.
    if (!director()->hasView()) director()->setView(kViewTitle);
    setUpDisplay();
    setUpSearchPaths();
    postToMainThread([] {
        VeskoAudioEngine* audio = VeskoAudioEngine::getInstance();
        audio->setEffectsEnable(AssistantUtils::getSoundAvailable());
        audio->setBackgroundMusicEnable(AssistantUtils::getMusicAvailable());
    });
    engine::Texture2D::CompressedSettings textures;
    textures.premultipliedAlpha = true;
    // The settings are handed over before the sprite sheet and the loading scene are made, so they
    // are in place for both.
    for (std::size_t i = 0; i < textures.key.size(); ++i) textures.key[i] = pebblix::build::kTextureKey[i];
    engine::Texture2D::setCompressedSettings(textures);
    loadSpriteSheet();
    if (LoadingScene* loading = LoadingScene::create()) director()->runWithScene(loading);
    AssistantUtils::scheduleLocalNotification();
    return true;
}

// Tries the handler names in order and stops at the first that has a button in the dialog. That
// handler's result is the answer even when it is false: a dialog with both a close and a back
// button gets only the close.
bool Application::backPressed() {
    engine::Scene* scene = director()->getRunningScene();
    PopupLayer* dialog = scene ? PopupLayer::topDialog(scene) : nullptr;
    if (!dialog) return false;
    for (const char* handler : {"closeBtnTouchUpInside", "backBtnTouchUpInside", "giveUpBtnTouchUpInside"})
        if (dialog->handlerButtonCount(handler) > 0) return dialog->invokeHandler(handler);
    return false;
}

void Application::applicationDidEnterBackground() {
    director()->stopAnimation();
    VeskoAudioEngine::getInstance()->pauseBackgroundMusic();
    VeskoAudioEngine::getInstance()->pauseAllEffects();
}

void Application::applicationWillEnterForeground() {
    director()->startAnimation();
    // Each step is posted from inside the one before it, which keeps the order resume, pause,
    // resume and spreads it over separate turns.
    postToMainThread([] {
        VeskoAudioEngine::getInstance()->resumeBackgroundMusic();
        VeskoAudioEngine::getInstance()->resumeAllEffects();
        postToMainThread([] {
            VeskoAudioEngine::getInstance()->pauseAllEffects();
            postToMainThread([] { VeskoAudioEngine::getInstance()->resumeAllEffects(); });
        });
    });
    AssistantUtils::scheduleLocalNotification();
}

void Application::setUpDisplay() {
    director()->setAnimationInterval(1.f / 60.f);
    director()->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::FIXED_HEIGHT);
}

const std::vector<std::string>& Application::searchPaths() {
    static const std::vector<std::string> paths{"android", "csb", "data", "image", "particle", "sound"};
    return paths;
}

void Application::setUpSearchPaths() { engine::FileUtils::getInstance()->setSearchPaths(searchPaths()); }

void Application::loadSpriteSheet() {
    // Content without the sheet is no error: launch goes on without its frames.
    if (engine::FileUtils::getInstance()->isFileExist(kSpriteSheet)) {
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSpriteSheet);
    }
}
