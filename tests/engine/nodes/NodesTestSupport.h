// Fixture helpers: a fresh temporary folder for content written by a test,
// and clean caches between tests.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/MissingContent.h"
#include "engine/base/Ref.h"
#include "engine/nodes/BMFont.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/TextureCache.h"
#include "support/TempDir.h"

namespace nodes_test {

// The caches and the record of missing content are shared by the whole process, so they are
// emptied both before and after a test. A derived fixture that overrides SetUp() or TearDown() has
// to call these versions as well.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCaches();
    }
    void TearDown() override {
        resetCaches();
        engine::AutoreleasePool::getInstance().clear();
    }
    static void resetCaches() {
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::BMFont::clearCache();
        engine::MissingContent::getInstance().clear();
    }

    std::string path(const std::string& name) const { return _dir.path(name); }

    std::string writeText(const std::string& name, const std::string& text) const { return _dir.write(name, text); }

    // A PNG picture whose pixel (x, y) is (x, y, x + y, 255).
    std::string writePng(const std::string& name, int width, int height) const {
        std::vector<uint8_t> rgba = gradientPixels(width, height);
        png_image image;
        // libpng's simplified interface requires the structure to be zeroed and its version set
        // before use.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        // The zero row stride means tightly packed rows. EXPECT is used because ASSERT cannot
        // appear in a function that returns a value.
        EXPECT_TRUE(png_image_write_to_file(&image, path(name).c_str(), 0, rgba.data(), 0, nullptr));
        return path(name);
    }

    // Rows follow each other from y = 0, four bytes a pixel: pixel (3, 2) gives 3, 2, 5, 255.
    // Values wrap at 256.
    static std::vector<uint8_t> gradientPixels(int width, int height) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
        return rgba;
    }

    static bool missing(engine::MissingContent::Kind kind, const std::string& name) {
        return engine::MissingContent::getInstance().contains(kind, name);
    }

    // googletest builds a new fixture object for each test, so each test gets its own TempDir.
    testsupport::TempDir _dir{"pebblix-nodes"};
};

}  // namespace nodes_test
