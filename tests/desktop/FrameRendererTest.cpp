// The window's renderer and the software renderer draw the same picture: a frame of a level (pieces,
// layers, doors clipped by their frames, labels, glows and the dimmed start panel) is drawn by both at the
// full frame size, and the two pictures may differ only a little (edge smoothing, gradient steps).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Simulation.h"
#include "desktop/SdlFrameRenderer.h"
#include "desktop/SdlWindow.h"
#include "desktop/StartScene.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "VirtualDisplay.h"

namespace {

struct Difference {
    double meanPerChannel = 0;  // over every channel of every pixel, 0 to 255
    double farShare = 0;        // pixels with a channel more than 48 apart
};

Difference compare(const engine::Canvas& software, const std::vector<uint8_t>& window) {
    const std::vector<uint8_t> a = software.straightPixels();
    Difference d;
    long long sum = 0, far = 0;
    const std::size_t pixels = a.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(int(a[i * 4 + c]) - int(window[i * 4 + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        if (worst > 48) ++far;
    }
    d.meanPerChannel = double(sum) / double(pixels * 3);
    d.farShare = double(far) / double(pixels);
    return d;
}

class FrameRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testdisplay::VirtualDisplay; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static testdisplay::VirtualDisplay* server;
};

testdisplay::VirtualDisplay* FrameRendererTest::server = nullptr;

TEST_F(FrameRendererTest, BothRenderersDrawALevelFrameAlike) {
    ASSERT_TRUE(server && server->started()) << "Xvfb did not start";
    desktop::SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.open("Pebblix", 1080, 2338, &error)) << error;
    ASSERT_TRUE(desktop::SdlFrameRenderer::isSupported(window.renderer()))
        << "the window's renderer cannot draw into textures with composed blends";
    SDL_Renderer* sdl = window.renderer();

    struct Case {
        int levelIndex;
        uint32_t seed;
        int frames;  // after the start
    };
    // A level with doors (their halves clipped by the frame), and one of the busiest boards.
    for (const Case& c : {Case{100, 1, 60}, Case{577, 7, 30}}) {
        SCOPED_TRACE("level index " + std::to_string(c.levelIndex));
        TemporaryFolder writable("pebblix-frames");
        Simulation::Options options;
        options.seed = c.seed;
        options.writablePath = writable.path();
        Simulation sim(options);
        ASSERT_EQ(sim.start(c.levelIndex, false), Simulation::Start::Ready);
        sim.runFrames(c.frames);

        engine::Canvas canvas(1080, 2338);
        engine::Renderer software(canvas);
        desktop::drawFrame(software);

        SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1080, 2338);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        ASSERT_EQ(SDL_SetRenderTarget(sdl, target), 0) << SDL_GetError();
        {
            desktop::SdlFrameRenderer sink(sdl, 1080, 2338);
            engine::Canvas none;
            engine::Renderer drawn(none);
            drawn.setSink(&sink);
            desktop::drawFrame(drawn);
            sink.endFrame();
        }
        std::vector<uint8_t> pixels(std::size_t(1080) * 2338 * 4);
        ASSERT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), 1080 * 4), 0)
            << SDL_GetError();
        SDL_SetRenderTarget(sdl, nullptr);
        SDL_DestroyTexture(target);

        const Difference d = compare(canvas, pixels);
        EXPECT_LT(d.meanPerChannel, 1.0);
        EXPECT_LT(d.farShare, 0.002);
        // Not a blank picture on either side.
        EXPECT_GT(canvas.pixel(540, 1169).a, 0);
    }
}

}  // namespace
