// A picture file known to the engine. The size is read from the file header
// when the texture is created; the RGBA pixels are decoded only when a
// renderer asks for them. PNG and JPEG pictures are decoded; one wider or
// taller than kPictureSideLimit (NetworkLimits.h) is refused from its header,
// before any pixel is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Texture2D : public Ref {
public:
    // A texture backed by a PNG or JPEG file (full path). Fails when the file
    // is neither, or is a picture larger than the engine decodes.
    static Texture2D* createWithFile(const std::string& fullPath);
    // A texture holding the given RGBA pixels (4 bytes per pixel, rows from the top).
    static Texture2D* createWithPixels(std::vector<uint8_t> rgba, int width, int height);

    // Whether the bytes are a PNG or JPEG picture that a texture would take
    // (only the header is read). Any thread.
    static bool isUsablePicture(const std::vector<uint8_t>& data);

    bool init(const std::string& fullPath);
    bool init(std::vector<uint8_t> rgba, int width, int height);

    // Settings for compressed (and encrypted compressed) texture files, set by
    // the application at launch. The shipped pictures are PNG and JPEG, which
    // they do not touch.
    struct CompressedSettings {
        bool premultipliedAlpha = false;
        std::array<uint32_t, 4> key{};
    };
    static void setCompressedSettings(const CompressedSettings& settings) { compressedSettings() = settings; }
    static CompressedSettings& compressedSettings();

    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    Size getContentSize() const { return Size(float(_width), float(_height)); }
    const std::string& getPath() const { return _path; }

    // RGBA, 4 bytes per pixel, rows from the top. Decoded from the file on the
    // first call; empty when the file can no longer be decoded.
    const std::vector<uint8_t>& getPixels();
    bool hasPixels() const { return _pixelsLoaded; }

private:
    std::string _path;
    int _width = 0;
    int _height = 0;
    bool _pixelsLoaded = false;
    std::vector<uint8_t> _pixels;
};

}  // namespace engine
