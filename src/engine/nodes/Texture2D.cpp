#include "engine/nodes/Texture2D.h"

#include <png.h>

#include <cstring>

#include "engine/nodes/ContentFiles.h"

namespace engine {

namespace {

// Decodes a PNG picture held in memory into RGBA rows; reads only the header
// when `pixels` is null.
bool decodePng(const std::vector<uint8_t>& data, int& width, int& height, std::vector<uint8_t>* pixels) {
    if (data.empty()) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    width = int(image.width);
    height = int(image.height);
    if (!pixels) {
        png_image_free(&image);
        return true;
    }
    image.format = PNG_FORMAT_RGBA;
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        pixels->clear();
        return false;
    }
    return true;
}

// Reads the picture size from the frame header of a JPEG file. The pixels of
// JPEG pictures are not decoded here.
bool readJpegSize(const std::vector<uint8_t>& data, int& width, int& height) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t i = 2;
    while (i + 3 < data.size()) {
        if (data[i] != 0xFF) return false;
        const uint8_t marker = data[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const std::size_t length = std::size_t(data[i + 2]) << 8 | data[i + 3];
        if (length < 2) return false;
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                 marker != 0xCC;
        if (frameHeader) {
            if (i + 8 >= data.size()) return false;
            height = int(data[i + 5]) << 8 | data[i + 6];
            width = int(data[i + 7]) << 8 | data[i + 8];
            return width > 0 && height > 0;
        }
        i += 2 + length;
    }
    return false;
}

}  // namespace

Texture2D* Texture2D::createWithFile(const std::string& fullPath) { return createWithInit<Texture2D>(fullPath); }

Texture2D* Texture2D::createWithPixels(std::vector<uint8_t> rgba, int width, int height) {
    return createWithInit<Texture2D>(std::move(rgba), width, height);
}

bool Texture2D::init(const std::string& fullPath) {
    _path = fullPath;
    const std::vector<uint8_t> data = readContentFile(fullPath);
    return decodePng(data, _width, _height, nullptr) || readJpegSize(data, _width, _height);
}

bool Texture2D::init(std::vector<uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return false;
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    _pixelsLoaded = true;
    return true;
}

const std::vector<uint8_t>& Texture2D::getPixels() {
    if (!_pixelsLoaded) {
        _pixelsLoaded = true;
        int w = 0, h = 0;
        if (!decodePng(readContentFile(_path), w, h, &_pixels) || w != _width || h != _height)
            _pixels.clear();
    }
    return _pixels;
}

}  // namespace engine
