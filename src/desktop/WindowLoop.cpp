#include "desktop/WindowLoop.h"

#include <memory>

#include "app/Application.h"
#include "desktop/SdlFrameRenderer.h"
#include "desktop/StartScene.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace desktop {

namespace {

// Frames without input after which the window is shown at half the frame rate.
constexpr int kQuietFrames = 180;

}  // namespace

bool runWindow(const std::function<bool(SdlWindow&)>& afterFrame, std::string* error) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size frame = director->getFrameSize();
    SdlWindow window;
    const std::string title = director->hasView() ? director->getViewTitle() : Application::kViewTitle;
    if (!window.open(title, int(frame.width), int(frame.height), error)) return false;
    // Minimising and restoring the window are the app leaving and coming back to the screen.
    window.onMinimized = [](bool minimized) {
        Application* application = Application::getInstance();
        if (application == nullptr) return;
        if (minimized) application->applicationDidEnterBackground();
        else application->applicationWillEnterForeground();
    };
    // The window's own renderer draws the frame where it can; the software
    // renderer's picture is shown otherwise.
    std::unique_ptr<SdlFrameRenderer> sink;
    if (SdlFrameRenderer::isSupported(window.renderer()))
        sink = std::make_unique<SdlFrameRenderer>(window.renderer(), int(frame.width), int(frame.height));
    engine::Canvas canvas;
    if (!sink) canvas.resize(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    renderer.setSink(sink.get());
    auto show = [&] {
        drawFrame(renderer);
        if (sink) {
            sink->endFrame();
            window.presentDrawn();
        } else {
            window.present(canvas);
        }
    };
    // Frames draw in their drawing step. Input polled here is delivered before
    // the next frame.
    // While the player leaves the window alone for a few seconds, every second
    // frame is shown (the game itself still runs every frame); any input brings
    // back every frame at once.
    uint64_t seenInput = window.inputEvents();
    int quietFrames = 0;
    bool skip = false;
    director->setFrameDrawer([&] {
        if (window.inputEvents() != seenInput) {
            seenInput = window.inputEvents();
            quietFrames = 0;
        } else if (quietFrames < kQuietFrames) {
            ++quietFrames;
        }
        skip = quietFrames >= kQuietFrames && !skip;
        if (!skip) show();
    });
    uint64_t shownWhileStopped = seenInput;
    director->runLoop([&] {
        if (!window.pollEvents()) return false;
        // A stopped loop draws nothing; the picture is drawn again only when
        // something happened to the window.
        if (!director->isAnimating() && window.inputEvents() != shownWhileStopped) {
            shownWhileStopped = window.inputEvents();
            if (sink) show();
            else window.present(canvas);
        }
        return !afterFrame || afterFrame(window);
    });
    director->setFrameDrawer(nullptr);
    return true;
}

}  // namespace desktop
