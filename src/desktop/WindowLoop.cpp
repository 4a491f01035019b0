#include "desktop/WindowLoop.h"

#include "desktop/StartScene.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace desktop {

bool runWindow(const std::function<bool(SdlWindow&)>& afterFrame, std::string* error) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size frame = director->getFrameSize();
    SdlWindow window;
    if (!window.open("Pebblix", int(frame.width), int(frame.height), error)) return false;
    engine::Canvas canvas(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    // Frames draw in their drawing step; while the frame loop is stopped the last
    // picture stays on screen. Input polled here is delivered before the next frame.
    director->setFrameDrawer([&] {
        drawFrame(renderer);
        window.present(canvas);
    });
    director->runLoop([&] {
        if (!window.pollEvents()) return false;
        if (!director->isAnimating()) window.present(canvas);
        return !afterFrame || afterFrame(window);
    });
    director->setFrameDrawer(nullptr);
    return true;
}

}  // namespace desktop
