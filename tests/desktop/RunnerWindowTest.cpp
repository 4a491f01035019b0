// The runner as a player starts it, under a virtual X server: from a fresh
// writable folder it starts its own game server, the loading screen asks it
// for the money features and goes into the first level, and the screen's
// pixels show a fish colour on the board's cells. Ending the runner stops
// its server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BoardPicture.h"
#include "VirtualDisplay.h"
#include "sim/Headless.h"
#include "board/GameScene.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "support/TempDir.h"

using namespace engine;
using namespace boardpicture;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The screen as Xvfb keeps it: an XWD picture of 32-bit pixels.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top

    bool read(const fs::path& file) {
        const std::string bytes = readText(file);
        if (bytes.size() < 100) return false;
        const auto word = [&bytes](std::size_t i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        };
        const uint32_t headerSize = word(0), w = word(4), h = word(5), bitsPerPixel = word(11), bytesPerLine = word(12);
        const uint32_t colours = word(19);
        const std::size_t start = headerSize + std::size_t(colours) * 12;
        if (bitsPerPixel != 32 || bytes.size() < start + std::size_t(bytesPerLine) * h) return false;
        width = int(w);
        height = int(h);
        rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + std::size_t(y) * bytesPerLine +
                                                                       std::size_t(x) * 4);
                uint8_t* out = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
                out[0] = p[2];  // pixels are B, G, R, unused in memory order
                out[1] = p[1];
                out[2] = p[0];
            }
        return true;
    }
};

// Where the window sits on the screen, from xwininfo; false until it is mapped.
bool windowGeometry(int* x, int* y, int* w, int* h) {
    FILE* pipe = popen("xwininfo -name Pebblix 2>/dev/null", "r");
    if (!pipe) return false;
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    const auto field = [&text](const char* name, int* value) {
        const std::size_t at = text.find(name);
        return at != std::string::npos && std::sscanf(text.c_str() + at + std::strlen(name), "%d", value) == 1;
    };
    return field("Absolute upper-left X:", x) && field("Absolute upper-left Y:", y) && field("Width:", w) &&
           field("Height:", h) && *w > 1 && *h > 1;
}

bool acceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The part of the cells that show the most frequent colour.
double largestShare(const std::map<std::size_t, int>& colours) {
    int total = 0, most = 0;
    for (const auto& [colour, cells] : colours) {
        total += cells;
        most = std::max(most, cells);
    }
    return total == 0 ? 1.0 : double(most) / double(total);
}

// The layout of the first level as the game lays it out: the cells' centres in
// design units and which cells the map gives plain fish.
struct Board {
    std::vector<Vec2> fishCentres;
    float cellSize = 0.f;
};

Board firstLevelLayout(const std::string& writable) {
    Headless::Options options;
    options.writablePath = writable;
    options.seed = 1;
    Headless::setUp(options);
    Board board;
    RefPtr<GameScene> scene(GameScene::create(0, false));
    if (!scene) return board;
    Director::getInstance()->runWithScene(scene.get());
    for (int i = 0; i < 600 && !scene->flow.playReady; ++i) Director::getInstance()->step(1.f / 60.f);
    for (const GameScene::Block& block : scene->board.blocks)
        if (isPlainFish(block)) board.fishCentres.push_back(scene->layers.boardLayer->convertToWorldSpace(block.position));
    board.cellSize = scene->board.blockSize * scene->layers.boardLayer->getScale();
    Director::getInstance()->reset();
    return board;
}

TEST(RunnerWindow, AFreshStartRunsItsOwnServerAndShowsTheFirstLevel) {
    const fs::path runner = fs::path(PEBBLIX_BINARY_DIR) / "pebblix";
    if (!fs::exists(runner)) GTEST_SKIP() << "the runner is not built: " << runner;
    testsupport::TempDir folder("pebblix-runner-window");
    const Board board = firstLevelLayout(folder.path("layout/"));
    ASSERT_FALSE(board.fishCentres.empty());
    const std::vector<int> hues = fishHues();

    fs::create_directories(folder.path("fb"));
    testdisplay::VirtualDisplay display(folder.path("fb"));
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    const fs::path writable = folder.path("writable");  // made by the runner
    const fs::path log = folder.path("runner.log");

    std::vector<std::string> args{runner.string(), "--seed", "4"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("PEBBLIX_WRITABLE_DIR", writable.c_str(), 1);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, runner.c_str(), &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    unsetenv("PEBBLIX_WRITABLE_DIR");
    struct Stop {
        pid_t pid;
        ~Stop() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } guard{pid};

    // Poll the screen until the fish colours show on the board's cells.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int matched = 0;
    std::map<std::size_t, int> colours;  // fish colour -> cells showing it
    std::string seen;
    auto lastClick = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the runner ended:\n" << readText(log);
        int wx = 0, wy = 0, ww = 0, wh = 0;
        Screen screen;
        if (!windowGeometry(&wx, &wy, &ww, &wh)) {
            seen = "(no window named Pebblix on " + std::string(std::getenv("DISPLAY")) + ")";
            continue;
        }
        if (!screen.read(folder.path("fb/Xvfb_screen0"))) {
            seen = "(the screen's pixels cannot be read)";
            continue;
        }
        if (std::chrono::steady_clock::now() - lastClick > std::chrono::seconds(2)) {
            // An introduction over the board goes with a tap near the screen's corner, and the first
            // envelope's window (when the board has come to rest before the screen was read) with the
            // back key once its close button shows.
            lastClick = std::chrono::steady_clock::now();
            testdisplay::run({"xdotool", "mousemove", std::to_string(wx + 3), std::to_string(wy + wh - 3), "click", "1"});
            testdisplay::run({"xdotool", "key", "Escape"});
        }
        const AffineTransform toFrame = Renderer::fitWorld(Rect(0.f, 0.f, 1080.f, 2338.f), 1080, 2338);
        const float scale = std::min(float(ww) / 1080.f, float(wh) / 2338.f);
        const float offsetX = (float(ww) - 1080.f * scale) * 0.5f, offsetY = (float(wh) - 2338.f * scale) * 0.5f;
        const int radius = std::max(2, int(board.cellSize * scale * 0.18f));
        matched = 0;
        colours.clear();
        seen.clear();
        for (const Vec2& centre : board.fishCentres) {
            const Vec2 f = toFrame.apply(centre);
            const int cx = wx + int(offsetX + f.x * scale), cy = wy + int(offsetY + f.y * scale);
            HueHistogram histogram;
            for (int y = cy - radius; y <= cy + radius; ++y)
                for (int x = cx - radius; x <= cx + radius; ++x) {
                    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) continue;
                    const uint8_t* p = &screen.rgb[(std::size_t(y) * std::size_t(screen.width) + std::size_t(x)) * 3];
                    histogram.add(p[0], p[1], p[2], 255);
                }
            const int hue = histogram.dominant();
            seen += std::to_string(hue) + " ";
            for (std::size_t fish = 0; fish < hues.size(); ++fish) {
                if (hue < 0 || binDistance(hue, hues[fish]) > 1) continue;
                ++matched;
                ++colours[fish];
                break;
            }
        }
        // Every fish cell shows a fish colour, and the board mixes several: no
        // colour shows on most cells, as a backdrop behind empty cells would.
        if (matched == int(board.fishCentres.size()) && colours.size() >= 3 && largestShare(colours) <= 0.6) break;
    }
    EXPECT_EQ(matched, int(board.fishCentres.size())) << "hue bins at the fish cells: " << seen << "\n"
                                                      << readText(log);
    EXPECT_GE(colours.size(), 3u) << "hue bins at the fish cells: " << seen;
    EXPECT_LE(largestShare(colours), 0.6) << "hue bins at the fish cells: " << seen;

    // The runner started its server and pointed the game at it.
    const std::string serverLog = readText(writable / "server" / "server.log");
    const std::size_t at = serverLog.find("listening on https://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << serverLog;
    const int port = std::atoi(serverLog.c_str() + at + std::strlen("listening on https://127.0.0.1:"));
    EXPECT_TRUE(acceptsConnections(port));
    EXPECT_NE(readText(log).find("game server at https://127.0.0.1:" + std::to_string(port)), std::string::npos);

    // Ending the runner (as closing its window does) stops the server.
    kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ended) << "the runner did not end on SIGTERM";
    guard.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(log);
    EXPECT_FALSE(acceptsConnections(port)) << "the server still runs";
}

}  // namespace
