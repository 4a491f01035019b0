/*
 * Turns a seed into a small PNG held in memory. The seed is scrambled into one 64-bit number, and
 * separate bits of it choose the ground colour, the figure's tint and the size and place of the
 * head. Two overlapping circles are then tested for each pixel, and libpng encodes the rows into a
 * string through a write callback. Nothing else feeds the drawing, so changing the mixing, the
 * palette or the bit positions changes the pictures of existing seeds.
 */
#include "Avatar.h"

#include <png.h>

#include <array>
#include <vector>

namespace gameserver {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Spreads the seed over all 64 bits, so that neighbouring seeds such as 1 and 2 do not get nearly
// the same picture.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Called by libpng for each piece of output; the io pointer is the string handed to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::string avatarPng(uint64_t seed) {
    static const std::array<Rgb, 8> grounds = {{{231, 76, 60}, {52, 152, 219}, {46, 204, 113}, {155, 89, 182},
                                                {241, 196, 15}, {26, 188, 156}, {230, 126, 34}, {52, 73, 94}}};
    const uint64_t h = mix(seed);
    const Rgb ground = grounds[h % grounds.size()];
    // Each channel loses 0 to 39, so red stays within 196 to 235 and the subtraction cannot wrap.
    const Rgb figure = {static_cast<uint8_t>(235 - (h >> 8) % 40), static_cast<uint8_t>(225 - (h >> 16) % 40),
                        static_cast<uint8_t>(215 - (h >> 24) % 40)};
    const int n = kAvatarSize;
    // With a size of 128 the head's centre lies between 60 and 68 across.
    const double headX = n / 2.0 + static_cast<double>((h >> 32) % 9) - 4.0;
    const double headY = n * 0.40;
    const double headR = n * (0.18 + static_cast<double>((h >> 40) % 5) / 100.0);
    // The body's centre is just below the picture, at 130.56 of 128, so only the top of its circle
    // shows, as shoulders.
    const double bodyY = n * 1.02;
    const double bodyR = n * 0.42;

    std::vector<uint8_t> pixels(static_cast<size_t>(n) * n * 3);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Tests the pixel's centre, not its corner.
            const double px = x + 0.5, py = y + 0.5;
            const bool head = (px - headX) * (px - headX) + (py - headY) * (py - headY) <= headR * headR;
            const bool body = (px - n / 2.0) * (px - n / 2.0) + (py - bodyY) * (py - bodyY) <= bodyR * bodyR;
            const Rgb c = head || body ? figure : ground;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * n + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this point, which ends in an empty string. The null
    // tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(n), static_cast<png_uint_32>(n), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < n; ++y) png_write_row(png, &pixels[static_cast<size_t>(y) * n * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace gameserver
