// The desktop window under a virtual X server. Mouse input is sent through the
// X server with xdotool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "desktop/SdlAudioBackend.h"
#include "desktop/SdlWindow.h"
#include "desktop/StartScene.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/nodes/LayerColor.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "VirtualDisplay.h"
#include "WindowPicture.h"

using namespace engine;
using testdisplay::run;

namespace {

// Opens real SDL windows on a virtual X server and checks both directions: the director's frame
// comes out as pixels, and mouse and key input goes in to touch listeners and an edit box. The
// suite shares one server, while the director is reset before and after each test. xdotool works
// in screen coordinates, so the tests add the window's position to each point, and what it sends
// takes effect only once pollEvents runs, which is what pumpUntil is for. The audio test at the
// end needs no window and stands outside the fixture.
class WindowTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The constructor waits for the server's socket
    // and sets DISPLAY, so both are settled before a window is opened.
    static void SetUpTestSuite() { server = new testdisplay::VirtualDisplay; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes Google Test skip the test body, so no window is opened
        // without a server.
        ASSERT_TRUE(server && server->started()) << "Xvfb did not start";
        Director::getInstance()->reset();
    }
    void TearDown() override { Director::getInstance()->reset(); }

    // Runs the window's event loop until `done` or two seconds have passed.
    template <class Done>
    void pumpUntil(desktop::SdlWindow& window, Done done) {
        // 200 rounds of 10 ms make the two seconds. Running out of time is not reported, so
        // callers check their condition again afterwards.
        for (int i = 0; i < 200 && !done(); ++i) {
            window.pollEvents();
            SDL_Delay(10);
        }
    }

    static testdisplay::VirtualDisplay* server;
};

testdisplay::VirtualDisplay* WindowTest::server = nullptr;

TEST_F(WindowTest, OpensFittedToTheScreenAndShowsTheFrame) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 1080, 2338));
    // The later child is drawn over the first: green covers x from 0 to 540, and red stays visible
    // from 540 to 1080.
    scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 540, 2338));
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60.f);

    desktop::SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.open("Pebblix", 1080, 2338, Application::kContextAttributes, &error)) << error;
    EXPECT_STREQ(SDL_GetWindowTitle(window.window()), "Pebblix");
    // The context has the bits the application asks for.
    GLint bits[6] = {};
    // The first entry is spelled as std::pair to give the list its element type; the bare braces
    // after it convert to that type.
    for (auto [name, slot] : {std::pair{GL_RED_BITS, 0}, {GL_GREEN_BITS, 1}, {GL_BLUE_BITS, 2}, {GL_ALPHA_BITS, 3},
                              {GL_DEPTH_BITS, 4}, {GL_STENCIL_BITS, 5}})
        glGetIntegerv(GLenum(name), &bits[slot]);
    EXPECT_EQ(std::vector<GLint>(bits, bits + 6), (std::vector<GLint>{8, 8, 8, 8, 24, 8}));
    int w = 0, h = 0;
    SDL_GetWindowSize(window.window(), &w, &h);
    EXPECT_LE(h, 768);
    // The virtual screen is 768 pixels high, so the window has to shrink and keep its shape: at a
    // height of 768 it would be about 355 wide.
    EXPECT_NEAR(double(w) / double(h), 1080.0 / 2338.0, 0.01);

    window.pollEvents();
    int ow = 0, oh = 0;
    const std::vector<uint8_t> pixels = testdisplay::windowPicture(window, &ow, &oh);
    ASSERT_FALSE(pixels.empty());
    // Rows run from the top with four bytes to a pixel, so pixel (x, y) starts at byte (y * ow +
    // x) * 4.
    auto px = [&](int x, int y) { return &pixels[(std::size_t(y) * std::size_t(ow) + std::size_t(x)) * 4]; };
    // The samples sit in the middle of each half, well away from the seam between the colours and
    // from bars at the edges.
    const uint8_t* left = px(ow / 4, oh / 2);
    const uint8_t* right = px(ow * 3 / 4, oh / 2);
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(left[1], 255);
    EXPECT_EQ(right[0], 255);
    EXPECT_EQ(right[1], 0);

    // Closing the window ends the loop.
    EXPECT_TRUE(window.pollEvents());
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event carries this window's own ID, as a real close request would. The poll just before
    // returned true, so the false that follows comes from this event.
    close.window.windowID = SDL_GetWindowID(window.window());
    SDL_PushEvent(&close);
    EXPECT_FALSE(window.pollEvents());
}

TEST_F(WindowTest, MouseDragArrivesAsTouchesInDesignCoordinates) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60.f);
    std::vector<Vec2> began, moved, ended;
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning true claims the touch, so that the move and the release are delivered to this
    // listener as well.
    listener->onTouchBegan = [&](Touch* t, Event*) {
        began.push_back(t->getLocation());
        return true;
    };
    listener->onTouchMoved = [&](Touch* t, Event*) { moved.push_back(t->getLocation()); };
    listener->onTouchEnded = [&](Touch* t, Event*) { ended.push_back(t->getLocation()); };
    // A fixed priority ties the listener to no node, so the empty scene is enough.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    desktop::SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.open("Pebblix", 1080, 2338, engine::ContextAttributes{}, &error)) << error;
    window.pollEvents();
    SDL_RaiseWindow(window.window());
    // The condition is never true, so this pumps for the full two seconds; the position is read
    // only after that, since the clicks are aimed with it.
    pumpUntil(window, [] { return false; });  // let the window map
    int wx = 0, wy = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window.window(), &wx, &wy);
    SDL_GetWindowSize(window.window(), &w, &h);

    // Press a quarter of the way across and three quarters down, drag right, release.
    const int x0 = w / 4, y0 = h * 3 / 4, x1 = w / 2;
    // run() waits for xdotool to exit, so the whole drag has been sent before the window is pumped
    // again.
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(wx + x0), std::to_string(wy + y0), "mousedown", "1",
                   "mousemove", std::to_string(wx + x1), std::to_string(wy + y0), "mouseup", "1"}),
              0);
    // The release comes last, so once it has arrived the press and the moves have been handled
    // too.
    pumpUntil(window, [&] { return !ended.empty(); });

    ASSERT_EQ(began.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    // How many motion events a jump of the pointer yields is left open; at least one must arrive.
    EXPECT_FALSE(moved.empty());
    // One window pixel is 2338 / h design units.
    const float unit = 2338.f / float(h);
    EXPECT_NEAR(began[0].x, 1080.f / 4.f, 2 * unit);
    // Window y runs down and design y runs up, so three quarters down is one quarter up, 584.5. At
    // a height of 768 one pixel is about 3.04 units, which allows an error of about 6.
    EXPECT_NEAR(began[0].y, 2338.f / 4.f, 2 * unit);
    EXPECT_NEAR(ended[0].x, 1080.f / 2.f, 2 * unit);
    EXPECT_NEAR(ended[0].y, 2338.f / 4.f, 2 * unit);
}

TEST_F(WindowTest, KeysTypedWhileAnEditBoxHasTheKeyboardGoToIt) {
    Scene* scene = Scene::create();
    EditBox* box = EditBox::create(Size(1080.f, 2338.f), Scale9Sprite::create());
    scene->addChild(box);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60.f);

    desktop::SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.open("Pebblix", 1080, 2338, engine::ContextAttributes{}, &error)) << error;
    SDL_RaiseWindow(window.window());
    pumpUntil(window, [] { return false; });
    // Text input must be off until a box has the keyboard; it is checked again after the click and
    // after Return.
    EXPECT_FALSE(SDL_IsTextInputActive());
    int wx = 0, wy = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window.window(), &wx, &wy);
    SDL_GetWindowSize(window.window(), &w, &h);

    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(wx + w / 2), std::to_string(wy + h / 2), "click", "1"}), 0);
    pumpUntil(window, [] { return EditBox::focused() != nullptr; });
    ASSERT_EQ(EditBox::focused(), box);
    EXPECT_TRUE(SDL_IsTextInputActive());
    ASSERT_EQ(run({"xdotool", "type", "--delay", "20", "pay7x"}), 0);
    ASSERT_EQ(run({"xdotool", "key", "BackSpace"}), 0);
    // Both xdotool runs are over before pumping starts, so the five characters and the BackSpace
    // that removes the x have already been sent.
    pumpUntil(window, [&] { return box->getText() == "pay7"; });
    EXPECT_EQ(box->getText(), "pay7");
    ASSERT_EQ(run({"xdotool", "key", "Return"}), 0);
    pumpUntil(window, [] { return EditBox::focused() == nullptr; });
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// A WAV file of a few silent samples.
void writeWav(const std::string& path) {
    // The number helpers write the bytes as they lie in memory, which is the little-endian order
    // WAV needs on a little-endian machine.
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t samples = 64;
    out.write("RIFF", 4);
    // The size counts all that follows this field: 4 bytes for WAVE, 24 for the format chunk, 8
    // for the data header and 128 of samples, 164 in all.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM, one channel, 22050 samples a second, 44100 bytes a
    // second, 2 bytes a frame, 16 bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(0);
}

TEST(SdlAudioBackendTest, PlaysTheSameNamedWavAndKeepsStateWithoutSound) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pebblix_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    writeWav((folder / "click.wav").string());

    EXPECT_EQ(desktop::SdlAudioBackend::soundFileFor((folder / "click.mp3").string()), (folder / "click.wav").string());
    EXPECT_EQ(desktop::SdlAudioBackend::soundFileFor((folder / "missing.mp3").string()), "");

    for (const char* driver : {"dummy", "none-such-driver"}) {
        // SDL reads the variable when audio is opened, so it is set before the backend is built.
        // The dummy driver gives a device without hardware; the other name matches no driver, so
        // there is none.
        setenv("SDL_AUDIODRIVER", driver, 1);
        desktop::SdlAudioBackend audio;
        EXPECT_EQ(audio.hasDevice(), std::string(driver) == "dummy") << driver;
        const unsigned a = audio.playEffect((folder / "click.mp3").string(), false, 1.f, 0.f, 1.f);
        // A missing file still gets an ID of its own, different from zero, so game code can treat
        // both effects alike.
        const unsigned b = audio.playEffect((folder / "missing.mp3").string(), true, 1.f, 0.f, 1.f);
        EXPECT_NE(a, 0u);
        EXPECT_NE(b, 0u);
        EXPECT_NE(a, b);
        // Music without a file also counts as playing, and pause and resume act on that state
        // alone.
        audio.playMusic((folder / "missing.mp3").string(), true);
        EXPECT_TRUE(audio.isMusicPlaying());
        audio.pauseMusic();
        EXPECT_FALSE(audio.isMusicPlaying());
        audio.resumeMusic();
        EXPECT_TRUE(audio.isMusicPlaying());
        audio.setEffectsVolume(2.f);
        // The volume is held to at most 1, so 2 is stored as 1.
        EXPECT_EQ(audio.getEffectsVolume(), 1.f);
        audio.end();
        EXPECT_FALSE(audio.isMusicPlaying());

        // A short tune played once: with a device it is mixed to its end
        // (waiting at most two seconds); without one it stays "playing".
        audio.playMusic((folder / "click.mp3").string(), false);
        // 64 samples at 22050 Hz last about 3 ms, so the loop ends early with a device; without
        // one it is left at once.
        for (int i = 0; i < 200 && audio.isMusicPlaying() && audio.hasDevice(); ++i) SDL_Delay(10);
        EXPECT_EQ(audio.isMusicPlaying(), !audio.hasDevice()) << driver;
    }
    // Later audio in this process goes back to SDL's own choice of driver.
    unsetenv("SDL_AUDIODRIVER");
    std::filesystem::remove_all(folder);
}

}  // namespace
