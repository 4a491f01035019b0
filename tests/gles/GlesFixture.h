// The OpenGL ES 2 renderer on a real context: Mesa's software driver through
// EGL, headless, with the context attributes the application asks for. A
// picture drawn by it is compared with the software renderer's picture of the
// same tree.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/gles/GlesRenderer.h"
#include "support/EglContext.h"

namespace glestest {

// How far two premultiplied pictures of the same size are apart.
struct Difference {
    double meanPerChannel = 0;  // over the colour channels of every pixel, 0 to 255
    double farShare = 0;        // share of pixels with a channel more than 48 apart
};

inline Difference compare(const uint8_t* a, const uint8_t* b, std::size_t pixels) {
    Difference d;
    long long sum = 0, far = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int delta = std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c]));
            if (c < 3) sum += delta;
            worst = std::max(worst, delta);
        }
        if (worst > 48) ++far;
    }
    d.meanPerChannel = pixels ? double(sum) / double(pixels * 3) : 0.0;
    d.farShare = pixels ? double(far) / double(pixels) : 0.0;
    return d;
}

// One line with the measured difference, for the test's log.
inline void report(const std::string& what, const Difference& d) {
    std::printf("%s: mean difference %.3f per channel, %.4f%% of the pixels far off\n", what.c_str(), d.meanPerChannel,
                d.farShare * 100.0);
}

// A picture into build/screenshots/, to look at.
inline void keep(const std::string& name, const uint8_t* premultiplied, int w, int h) {
    const std::filesystem::path folder = std::filesystem::path(PEBBLIX_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    engine::Canvas canvas(w, h);
    std::copy(premultiplied, premultiplied + std::size_t(w) * std::size_t(h) * 4, canvas.data());
    engine::PngFile::write((folder / name).string(), canvas);
}

class GlesTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 2338;

    void SetUp() override {
        context = std::make_unique<testsupport::EglContext>(kWidth, kHeight, Application::kContextAttributes);
        ASSERT_TRUE(context->ok()) << context->error();
        std::string error;
        ASSERT_TRUE(gles.makeContextObjects(&error)) << error;
    }
    void TearDown() override {
        // The renderer's objects go with the context.
        gles.forgetContext();
        context.reset();
    }

    // `draw(renderer)` into a width x height frame by the GPU; the frame read back.
    template <class Draw>
    std::vector<uint8_t> drawnByGpu(int w, int h, Draw&& draw) {
        gles.beginFrame(w, h);
        engine::Canvas sizeOnly(1, 1);
        engine::Renderer walk(sizeOnly);
        walk.setSink(&gles);
        walk.setWorldToTarget(engine::AffineTransform{1.f, 0.f, 0.f, -1.f, 0.f, float(h)});
        draw(walk);
        gles.endFrame();
        return gles.readFrame();
    }
    template <class Draw>
    engine::Canvas drawnBySoftware(int w, int h, Draw&& draw) {
        engine::Canvas canvas(w, h);
        engine::Renderer renderer(canvas);
        draw(renderer);
        return canvas;
    }

    std::unique_ptr<testsupport::EglContext> context;
    engine::GlesRenderer gles;
};

}  // namespace glestest
