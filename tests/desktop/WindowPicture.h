// What the window shows, read back: the director's frame drawn again by the
// OpenGL ES 2 renderer into the window's drawable (bars and all) and read
// before it is swapped, straight RGBA rows from the top.
#pragma once

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstring>
#include <vector>

#include "desktop/SdlWindow.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/Director.h"

namespace testdisplay {

inline std::vector<uint8_t> windowPicture(desktop::SdlWindow& window, int* width, int* height) {
    SDL_GL_GetDrawableSize(window.window(), width, height);
    engine::GlesRenderer gles;
    if (!gles.makeContextObjects()) return {};
    const engine::Size frame = engine::Director::getInstance()->getFrameSize();
    int x = 0, y = 0, w = 0, h = 0;
    window.frameViewport(&x, &y, &w, &h);
    gles.beginFrame(int(frame.width), int(frame.height), x, y, w, h, true);
    engine::Canvas sizeOnly;
    engine::Renderer renderer(sizeOnly);
    renderer.setSink(&gles);
    engine::drawScreen(renderer);
    gles.endFrame();
    const std::size_t row = std::size_t(*width) * 4;
    std::vector<uint8_t> pixels(row * std::size_t(*height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    for (int r = 0; r < *height; ++r)
        std::memcpy(flipped.data() + std::size_t(r) * row, pixels.data() + std::size_t(*height - 1 - r) * row, row);
    return flipped;
}

}  // namespace testdisplay
