#include "desktop/WindowLoop.h"

#include "app/Application.h"
#include "desktop/StartScene.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace desktop {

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
    engine::Canvas canvas(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    director->runLoop([&] {
        if (!window.pollEvents()) return false;
        drawFrame(renderer);
        window.present(canvas);
        return !afterFrame || afterFrame(window);
    });
    return true;
}

}  // namespace desktop
