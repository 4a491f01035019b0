/*
 * Saves and loads pictures with libpng's simplified interface, in RGBA with 8 bits a channel. A
 * canvas is converted to straight colours and passed to the raw pixel writer. Failures come back
 * as false, and a failed write removes its temporary file.
 */
#include "engine/render/PngFile.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/network/NetworkLimits.h"
#include "engine/render/Canvas.h"

namespace engine::PngFile {

bool write(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    if (width <= 0 || height <= 0 || !rgba) return fail("empty picture");

    // The temporary file shares the target's directory, so the final rename stays within one file
    // system.
    const std::string temporary = path + ".part";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // The zero says that the pixels are already 8 bits a channel; the stride is given as width *
    // 4, for tightly packed rows.
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba, width * 4, nullptr)) {
        std::string message = image.message[0] ? image.message : "cannot write the picture";
        png_image_free(&image);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(message + " (" + path + ")");
    }
    png_image_free(&image);
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fail("cannot move the picture into place (" + path + ")");
    }
    return true;
}

bool write(const std::string& path, const Canvas& canvas, std::string* error) {
    const std::vector<uint8_t> pixels = canvas.straightPixels();
    return write(path, pixels.data(), canvas.width(), canvas.height(), error);
}

bool read(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    if (image.width > uint32_t(kPictureSideLimit) || image.height > uint32_t(kPictureSideLimit)) {
        png_image_free(&image);
        return false;
    }
    // Must be set before the size is computed, since PNG_IMAGE_SIZE depends on the format: 10 by 4
    // pixels need 160 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // The caller's outputs are assigned only after this succeeds, so a failed read leaves them
    // unchanged.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = int(image.width);
    *height = int(image.height);
    *rgba = std::move(pixels);
    return true;
}

}  // namespace engine::PngFile
