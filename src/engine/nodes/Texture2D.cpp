/*
 * Turns PNG and JPEG bytes into RGBA pixels, four bytes each. A texture made from a file decodes
 * only the header in init, which sets its size or fails; the first getPixels call reads the file
 * again and decodes it whole. A texture made from pixels keeps the buffer it was given and needs
 * no file. Both decoders share one contract: a null `pixels` asks for the size alone, and false
 * means no usable picture.
 */
#include "engine/nodes/Texture2D.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/network/NetworkLimits.h"
#include "engine/nodes/ContentFiles.h"

namespace engine {

Texture2D::CompressedSettings& Texture2D::compressedSettings() {
    static CompressedSettings settings;
    return settings;
}

namespace {

// Checked on the header's numbers before they are cast to int or used to size a buffer, so a small
// file claiming a huge picture costs no large allocation.
bool usableSize(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= uint32_t(kPictureSideLimit) && height <= uint32_t(kPictureSideLimit);
}

// Decodes a PNG picture held in memory into RGBA rows; reads only the header
// when `pixels` is null.
bool decodePng(const std::vector<uint8_t>& data, int& width, int& height, std::vector<uint8_t>* pixels) {
    if (data.empty()) return false;
    png_image image;
    // libpng's simplified API needs the struct zeroed and the version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    if (!usableSize(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    if (!pixels) {
        png_image_free(&image);
        return true;
    }
    // Makes libpng convert palette, grey or 16-bit input to 8-bit RGBA. PNG_IMAGE_SIZE depends on
    // it, so it comes first: a 2 by 3 picture then takes 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        pixels->clear();
        return false;
    }
    return true;
}

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The cast holds because `base` is the first
// member of JpegErrorManager.
[[noreturn]] void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void silenceJpegMessage(j_common_ptr) {}

// Decodes a JPEG picture held in memory into RGBA rows (opaque); reads only the
// header when `pixels` is null. A damaged file gives false, never a crash.
bool decodeJpeg(const std::vector<uint8_t>& data, int& width, int& height, std::vector<uint8_t>* pixels) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpeg_decompress_struct info;
    JpegErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = onJpegError;
    error.base.output_message = silenceJpegMessage;
    std::vector<uint8_t> rgb;
    // Returns 0 when set up; a later libjpeg error jumps back here with 1. It must precede the
    // first libjpeg call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (pixels) pixels->clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    if (!usableSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = int(info.image_width);
    height = int(info.image_height);
    if (pixels) {
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        const std::size_t rowBytes = std::size_t(info.output_width) * 3;
        rgb.resize(rowBytes * info.output_height);
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the
        // next row.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + rowBytes * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        pixels->resize(std::size_t(width) * std::size_t(height) * 4);
        // Widens three bytes to four: pixel 2 is read from bytes 6 to 8 and written to 8 to 11,
        // alpha last.
        for (std::size_t i = 0, n = std::size_t(width) * std::size_t(height); i < n; ++i) {
            (*pixels)[i * 4 + 0] = rgb[i * 3 + 0];
            (*pixels)[i * 4 + 1] = rgb[i * 3 + 1];
            (*pixels)[i * 4 + 2] = rgb[i * 3 + 2];
            (*pixels)[i * 4 + 3] = 255;
        }
    }
    jpeg_destroy_decompress(&info);
    return width > 0 && height > 0;
}

// PNG or JPEG, by content.
bool decodePicture(const std::vector<uint8_t>& data, int& width, int& height, std::vector<uint8_t>* pixels) {
    return decodePng(data, width, height, pixels) || decodeJpeg(data, width, height, pixels);
}

}  // namespace

bool Texture2D::isUsablePicture(const std::vector<uint8_t>& data) {
    int width = 0, height = 0;
    return decodePicture(data, width, height, nullptr);
}

Texture2D* Texture2D::createWithFile(const std::string& fullPath) { return createWithInit<Texture2D>(fullPath); }

Texture2D* Texture2D::createWithPixels(std::vector<uint8_t> rgba, int width, int height) {
    return createWithInit<Texture2D>(std::move(rgba), width, height);
}

bool Texture2D::init(const std::string& fullPath) {
    _path = fullPath;
    const std::vector<uint8_t> data = readContentFile(fullPath);
    return decodePicture(data, _width, _height, nullptr);
}

bool Texture2D::init(std::vector<uint8_t> rgba, int width, int height) {
    // The buffer must match exactly: 2 by 3 needs 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return false;
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    _pixelsLoaded = true;
    return true;
}

const std::vector<uint8_t>& Texture2D::getPixels() {
    if (!_pixelsLoaded) {
        // Set before decoding, so a failure is not retried and later calls return the empty
        // buffer.
        _pixelsLoaded = true;
        int w = 0, h = 0;
        // The file may have changed since init. Dropping pixels of another size keeps the buffer
        // either empty or matching _width by _height.
        if (!decodePicture(readContentFile(_path), w, h, &_pixels) || w != _width || h != _height)
            _pixels.clear();
    }
    return _pixels;
}

}  // namespace engine
