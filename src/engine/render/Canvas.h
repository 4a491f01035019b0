// A picture in memory that the renderer draws into: RGBA, 8 bits a channel,
// colours stored premultiplied by their alpha, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) { resize(width, height); }

    // Resizes and clears to transparent black.
    void resize(int width, int height);
    int width() const { return _width; }
    int height() const { return _height; }

    // Fills with a straight (not premultiplied) colour.
    void clear(const Color4B& color);

    // Premultiplied RGBA, 4 bytes a pixel, `width * 4` bytes a row.
    uint8_t* data() { return _pixels.data(); }
    const uint8_t* data() const { return _pixels.data(); }
    uint8_t* row(int y) { return _pixels.data() + std::size_t(y) * std::size_t(_width) * 4; }
    const uint8_t* row(int y) const { return _pixels.data() + std::size_t(y) * std::size_t(_width) * 4; }

    // The straight colour of one pixel (x from the left, y from the top).
    Color4B pixel(int x, int y) const;
    // The whole picture with straight colours, as picture files hold them.
    std::vector<uint8_t> straightPixels() const;

private:
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
};

}  // namespace engine
