// The desktop runner: starts the game as the phone app does (launch, the
// loading scene, then the menu or the player's level) in a window, or draws
// frames without a display and writes the last one as a PNG picture. Unless
// told otherwise it starts the reference game server on a free loopback port,
// with its database in the writable folder, and stops it at the end.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/LoadingScene.h"
#include "app/ReferenceServer.h"
#include "desktop/SdlAudioBackend.h"
#include "desktop/VideoScreen.h"
#include "desktop/SdlWindow.h"
#include "desktop/StartScene.h"
#include "desktop/WindowLoop.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Echo.h"
#include "engine/network/NetworkActivity.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Seams.h"
#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/scene/Director.h"
#include "services/PlatformBridgeDesktop.h"
#include "ui/PopupLayer.h"

namespace {

// Frames run before a screenshot when --frames is not given: one second of game time.
constexpr int kDefaultFrames = 60;
// How long the start of a level may take before a scripted swap (two minutes).
constexpr int kHandOverLimit = 120 * 60;

// Negative defaults mean "not given", because 0 is a valid frame count, seed, row and column.
// Level can use 0 for that, as levels count from 1.
struct Options {
    int level = 0;  // 0: the start through the loading scene
    std::string server;
    bool offline = false;
    std::string screenshot;
    int frames = -1;
    int swap[4] = {-1, -1, -1, -1};
    int seed = -1;
    bool help = false;
    // The first number is enough: parse either fills in all four or fails.
    bool hasSwap() const { return swap[0] >= 0; }
};

// The stream is a parameter because the text goes to standard output for --help but to the error
// stream after a bad argument.
void usage(std::ostream& out) {
    out << "usage: pebblix [--level N] [--seed N] [--server URL | --offline]\n"
           "               [--screenshot FILE [--swap R1 C1 R2 C2] [--frames N]]\n"
           "\n"
           "  --level N          go straight into level N (1 is the first level), past the loading scene\n"
           "  --server URL       use the game server at URL instead of starting the reference server\n"
           "  --offline          start no server: every request fails, as without a network\n"
           "  --screenshot FILE  run without a window: once the loading scene has made way, draw N\n"
           "                     frames (1/60 s each) and write the last one to FILE as a PNG picture\n"
           "  --frames N         frames to run before the screenshot (default "
        << kDefaultFrames
        << ")\n"
           "  --swap R1 C1 R2 C2 with --screenshot: once the first move is handed over, swap the pieces of\n"
           "                     two neighbouring cells (rows and columns from 0, row 0 at the bottom);\n"
           "                     the N frames are counted from the swap\n"
           "  --seed N           a fixed sequence for the random device, so that a level is dealt the\n"
           "                     same pieces on every run\n"
           "  --help             show this text\n"
           "\n"
           "Without a display the runner says so and writes a screenshot to a path it prints.\n";
}

// Reads a whole decimal number from 0 to 1000000, and leaves *value untouched when it fails.
bool parseNumber(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The end pointer must have reached the terminator: "12x" stops at the x and "abc" at its
    // first letter, so both fail. A number too big for long comes back as the largest or smallest
    // long and falls to the range check.
    if (*end != '\0' || v < 0 || v > 1000000) return false;
    *value = int(v);
    return true;
}

// Fills in *o from left to right, a repeated option overwriting the earlier one. It stops at the
// first mistake with *error set, so a bad argument after --help is still reported.
bool parse(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures the loop's i by reference and moves it on, so the loop does not take the value
        // for an option: for "--seed 7", i goes from the option to the 7 and the loop then steps
        // past it.
        auto next = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--help" || arg == "-h") {
            o->help = true;
        } else if (arg == "--level") {
            const std::string wanted = "--level needs a level number from 1 to " + std::to_string(desktop::levelCount());
            if (!next(&value)) {
                *error = wanted;
                return false;
            }
            // "0" parses as a number but is turned down here, which keeps level 0 free to mean
            // that no level was asked for.
            if (!parseNumber(value, &o->level) || o->level < 1 || o->level > desktop::levelCount()) {
                *error = wanted + ", not \"" + engine::echoed(value) + "\"";
                return false;
            }
        } else if (arg == "--server") {
            if (!next(&o->server)) return false;
            // rfind with position 0 matches only at the very start, so it tests the prefix; the
            // rest of the URL is not examined.
            if (o->server.rfind("https://", 0) != 0 && o->server.rfind("http://", 0) != 0) {
                *error = "--server needs the server's base URL (https://HOST[:PORT])";
                return false;
            }
        } else if (arg == "--offline") {
            o->offline = true;
        } else if (arg == "--screenshot") {
            if (!next(&o->screenshot)) return false;
            if (o->screenshot.empty()) {
                *error = "--screenshot needs a file name";
                return false;
            }
        } else if (arg == "--swap") {
            // Only the form of the numbers is checked here. The board's size is known once a level
            // is running, so playSwap does the bounds check.
            for (int k = 0; k < 4; ++k) {
                if (!next(&value)) return false;
                if (!parseNumber(value, &o->swap[k])) {
                    *error = "--swap needs four cell numbers: R1 C1 R2 C2";
                    return false;
                }
            }
            const int dr = o->swap[0] - o->swap[2], dc = o->swap[1] - o->swap[3];
            if (dr * dr + dc * dc != 1) {
                *error = "--swap needs two neighbouring cells";
                return false;
            }
        } else if (arg == "--seed") {
            if (!next(&value)) return false;
            if (!parseNumber(value, &o->seed)) {
                *error = "--seed needs a number";
                return false;
            }
        } else if (arg == "--frames") {
            if (!next(&value)) return false;
            if (!parseNumber(value, &o->frames)) {
                *error = "--frames needs a number of frames";
                return false;
            }
        } else {
            *error = "unknown argument \"" + engine::echoed(arg) + "\"";
            return false;
        }
    }
    // Combinations are checked after the loop, so the order of the options does not matter.
    if (o->hasSwap() && o->screenshot.empty()) {
        *error = "--swap goes with --screenshot";
        return false;
    }
    if (o->offline && !o->server.empty()) {
        *error = "--server and --offline do not go together";
        return false;
    }
    return true;
}

// Points the game at its server: the one given, none, or the reference server
// started here (its certificate trusted). A server that cannot start leaves
// the game without one, as without a network.
void connectServer(const Options& o, ReferenceServer& server) {
    if (!o.server.empty()) {
        // The last argument replaces a value already in the environment, so the command line wins.
        // connectServer runs before launch, so the setting is in place when the application
        // starts.
        setenv("PEBBLIX_SERVER_URL", o.server.c_str(), 1);
        return;
    }
    if (o.offline) {
        engine::NetworkActivity::setOffline(true);
        return;
    }
    std::string folder = engine::FileUtils::getInstance()->getWritablePath();
    // An empty folder stays empty: adding a slash would turn the relative path "server" into
    // "/server" at the file system's root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string error;
    if (!server.start(ReferenceServer::defaultProgram(), folder + "server", &error)) {
        std::cerr << "pebblix: " << error << "; playing without a server\n";
        // A failed start is reported but does not end the run; it is handled from here on like
        // --offline.
        engine::NetworkActivity::setOffline(true);
        return;
    }
    std::cerr << "pebblix: game server at " << server.url() << " (data in " << folder << "server)\n";
    setenv("PEBBLIX_SERVER_URL", server.url().c_str(), 1);
    setenv("PEBBLIX_CA_FILE", server.certificateFile().c_str(), 1);
}

// Runs frames until the loading scene has made way for the menu or a level,
// waiting for the server's reply between frames.
bool awaitLoadingOutcome(std::string* error) {
    engine::Director* director = engine::Director::getInstance();
    // The limit counts frames of game time. Real time spent waiting for a reply below does not use
    // it up.
    for (int frame = 0; frame < kHandOverLimit; ++frame) {
        engine::Scene* running = director->getRunningScene();
        // No running scene counts as loading too, since a scene handed to the director only
        // becomes the running one with a step.
        const bool loading = running == nullptr || dynamic_cast<LoadingScene*>(running) != nullptr;
        // A new scene alone is not enough: while a change is pending or a transition is under way,
        // a picture could catch two scenes at once.
        if (!loading && !director->hasPendingScene() && !director->isInTransition()) return true;
        // The loading scene waits for a dialog's retry when there is no network.
        if (running != nullptr && PopupLayer::topDialog(running) != nullptr) return true;
        while (engine::NetworkActivity::inFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stepping only once no request is in flight keeps the frame count independent of how fast
        // the server answers.
        director->step(1.f / 60.f);
    }
    *error = "the loading scene did not make way";
    return false;
}

// The application start; with --level N the level takes the loading scene's place.
bool launch(const Options& o) {
    // The normal start runs even when a level was asked for; the level scene is put in place
    // afterwards.
    Application::start()->applicationDidFinishLaunching();
    if (o.level <= 0) return true;
    std::string error;
    engine::Scene* scene = desktop::createStartScene(o.level, &error);
    if (!scene) {
        std::cerr << "pebblix: " << error << "\n";
        return false;
    }
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

// The engine before the launch: a fresh director on a phone-sized frame (the
// window gives its own size when it opens), the display, the search paths and
// the sprite sheet, and with --seed a fixed sequence for the random device.
void setUp(const Options& o) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    director->setFrameSize(Application::kDesignWidth, Application::kDesignHeight);
    Application::setUpDisplay();
    Application::setUpSearchPaths();
    Application::loadSpriteSheet();
    if (o.seed >= 0) engine::seams::useSeededRandomDevice(uint32_t(o.seed));
}

int runHeadless(const Options& o) {
    engine::Director* director = engine::Director::getInstance();
    std::string error;
    if (o.level <= 0 && !awaitLoadingOutcome(&error)) {
        std::cerr << "pebblix: " << error << "\n";
        return 1;
    }
    if (o.hasSwap() && !desktop::playSwap(o.swap[0], o.swap[1], o.swap[2], o.swap[3], kHandOverLimit, &error)) {
        std::cerr << "pebblix: " << error << "\n";
        return 1;
    }
    const int frames = o.frames >= 0 ? o.frames : kDefaultFrames;
    for (int i = 0; i < frames; ++i) director->step(1.f / 60.f);
    const engine::Size frame = director->getFrameSize();
    engine::Canvas canvas(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    engine::drawScreen(renderer);
    if (!engine::PngFile::write(o.screenshot, canvas, &error)) {
        std::cerr << "pebblix: " << error << "\n";
        return 1;
    }
    std::cout << "pebblix: screenshot written to " << o.screenshot << "\n";
    return 0;
}

int runWindow() {
    std::string error;
    // The empty function means no check after each frame, so the loop runs until the window is
    // closed.
    if (!desktop::runWindow({}, &error)) {
        std::cerr << "pebblix: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parse(argc, argv, &options, &error)) {
        std::cerr << "pebblix: " << error << "\n";
        usage(std::cerr);
        return 2;
    }
    if (options.help) {
        usage(std::cout);
        return 0;
    }

    setUp(options);
    VeskoLibrary::DesktopPlatformBridge::getInstance()->setShareListener([](const std::string& text, bool chat) {
        // At once, also when the output goes to a pipe or a file.
        std::cout << "pebblix: shared to WeChat " << (chat ? "chat" : "timeline") << ": " << text << std::endl;
    });
    desktop::VideoScreen::install();
    bool headless = !options.screenshot.empty();
    std::string why;
    if (!headless && !desktop::SdlWindow::isDisplayAvailable(&why)) {
        headless = true;
        std::string folder = engine::FileUtils::getInstance()->getWritablePath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        options.screenshot = folder + "screenshot.png";
        std::cerr << "pebblix: no display (" << why << "); running without a window, the screenshot goes to "
                  << options.screenshot << "\n";
    }
    if (!headless) engine::AudioBackend::setCurrent(std::make_unique<desktop::SdlAudioBackend>());

    ReferenceServer server;
    connectServer(options, server);
    if (!launch(options)) return 1;

    const int status = headless ? runHeadless(options) : runWindow();
    engine::Director::getInstance()->reset();
    engine::AudioBackend::setCurrent(nullptr);
    Application::destroyInstance();
    return status;
}
