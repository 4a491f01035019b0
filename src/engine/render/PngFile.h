// Reading and writing PNG pictures (straight RGBA, rows from the top) with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Canvas;

namespace PngFile {

// Writes the pixels to a file; false (and `error` set, when given) when the
// file cannot be written. The file is written beside its final name first and
// moved into place, so a reader never sees half a picture.
bool write(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error = nullptr);
bool write(const std::string& path, const Canvas& canvas, std::string* error = nullptr);

// Reads a PNG file into straight RGBA; false when it is missing, not a PNG
// picture, or wider or taller than kPictureSideLimit (refused before allocating).
bool read(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height);

}  // namespace PngFile
}  // namespace engine
