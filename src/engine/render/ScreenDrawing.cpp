/*
 * Paints one frame of the director's scenes: the visible rectangle is fitted to the target first,
 * and both scenes are drawn under that mapping. Each path clears to black once, so a director
 * without scenes still leaves a black screen.
 */
#include "engine/render/ScreenDrawing.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

void drawScreen(Renderer& renderer) {
    Director* director = Director::getInstance();
    renderer.setWorldToTarget(Renderer::fitWorld(Rect(director->getVisibleOrigin(), director->getVisibleSize()),
                                                 renderer.targetWidth(), renderer.targetHeight()));
    Scene* outgoing = director->getOutgoingScene();
    Scene* running = director->getRunningScene();
    if (outgoing) {
        renderer.clear(Color4B::BLACK);
        renderer.render(outgoing);
        if (running) renderer.render(running);
    } else if (running) {
        renderer.clearAndRender(running, Color4B::BLACK);
    } else {
        renderer.clear(Color4B::BLACK);
    }
}

}  // namespace engine
