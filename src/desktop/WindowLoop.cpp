#include "desktop/WindowLoop.h"

#include <memory>

#include "app/Application.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/render/gles/GlesRenderer.h"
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
    if (!window.open(title, int(frame.width), int(frame.height), Application::kContextAttributes, error)) return false;
    // Minimising and restoring the window are the app leaving and coming back to the screen.
    window.onMinimized = [](bool minimized) {
        Application* application = Application::getInstance();
        if (application == nullptr) return;
        if (minimized) application->applicationDidEnterBackground();
        else application->applicationWillEnterForeground();
    };
    // The phone's renderer draws the frame, and the pictures made at run time.
    engine::GlesRenderer gles;
    if (!gles.makeContextObjects(error)) return false;
    engine::RenderTexture::setOffscreenDrawer(&gles);
    // A frame that draws just what the last one drew is not drawn and not
    // swapped: the window keeps showing it. Anything that happened to the
    // window (input, uncovering, resizing) draws the next frame afresh.
    gles.setSkipUnchanged(true);
    engine::Canvas sizeOnly;
    engine::Renderer renderer(sizeOnly);
    renderer.setSink(&gles);
    uint64_t drawnAtInput = window.inputEvents();
    auto show = [&] {
        if (window.inputEvents() != drawnAtInput) {
            drawnAtInput = window.inputEvents();
            gles.redrawNextFrame();
        }
        int x = 0, y = 0, w = 0, h = 0;
        window.frameViewport(&x, &y, &w, &h);
        gles.beginFrame(int(frame.width), int(frame.height), x, y, w, h, true);
        engine::drawScreen(renderer);
        if (gles.endFrame()) window.swap();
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
            show();
        }
        return !afterFrame || afterFrame(window);
    });
    director->setFrameDrawer(nullptr);
    engine::RenderTexture::setOffscreenDrawer(nullptr);
    return true;
}

}  // namespace desktop
