// A move played in the runner's window under a virtual X server: the first
// level starts in the window, the introduction is touched away if it shows, a
// matching swap read from the board model is dragged with the X server's mouse, and
// once the move has come to rest the window's picture must show at every cell
// the fish colour that the board holds there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/Headless.h"
#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "desktop/StartScene.h"
#include "desktop/WindowLoop.h"
#include "element/GameElement.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "BoardPicture.h"
#include "support/BoardMoves.h"
#include "VirtualDisplay.h"
#include "WindowPicture.h"

using namespace engine;
using namespace boardpicture;
using testsupport::atRest;
using testsupport::topmostSwap;

namespace {

// Drives a seeded game through a real window and checks the result against the board model in the
// same process. The fixture owns a writable folder and at most one xdotool child, and the test
// body is a small state machine run by the window loop's frame callback. Cell positions go from
// board layer to world, to frame, to window picture, and from there to the screen for the mouse.
// The same Mapping later finds each cell in the captured picture, so clicking and reading agree on
// where a cell is. Assertions on the move come after the loop, once the phase tells how it ended.
class PlayTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time apart. The
    // fixed seed goes in before the test creates its scene.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("pebblix_play_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        Headless::Options options;
        options.writablePath = folder.string() + "/";
        options.seed = 11;
        Headless::setUp(options);
    }
    // A mouse above 0 is a child not yet waited for; mouseDoes sets it to -1 after reaping, so no
    // signal goes to a process id that is no longer ours. The folder goes last, after the director
    // has been reset.
    void TearDown() override {
        if (mouse > 0) {
            kill(mouse, SIGTERM);
            waitpid(mouse, nullptr, 0);
        }
        Director::getInstance()->reset();
        std::filesystem::remove_all(folder);
    }

    // Screen point (for xdotool) of a design point, and the same point in the
    // window's picture.
    struct Mapping {
        // outW and outH are the drawable's size in pixels, also used as the row length and bounds
        // when the picture is read.
        int windowX = 0, windowY = 0, outW = 0, outH = 0;
        AffineTransform worldToFrame;
        float scale = 1.f, offsetX = 0.f, offsetY = 0.f;
        Vec2 picture(const Vec2& design) const {
            const Vec2 f = worldToFrame.apply(design);
            return Vec2(offsetX + f.x * scale, offsetY + f.y * scale);
        }
        // Adds the window's position to the picture point, which takes one drawable pixel to be
        // one screen pixel.
        std::pair<int, int> screen(const Vec2& design) const {
            const Vec2 p = picture(design);
            return {windowX + int(std::lround(p.x)), windowY + int(std::lround(p.y))};
        }
    };
    // Called anew in every frame, so a window that is moved or resized before the drag is still
    // hit.
    static Mapping mappingOf(desktop::SdlWindow& window) {
        Director* director = Director::getInstance();
        const Size frame = director->getFrameSize();
        Mapping m;
        SDL_GetWindowPosition(window.window(), &m.windowX, &m.windowY);
        SDL_GL_GetDrawableSize(window.window(), &m.outW, &m.outH);
        m.worldToFrame = Renderer::fitWorld(Rect(director->getVisibleOrigin(), director->getVisibleSize()),
                                            int(frame.width), int(frame.height));
        // The frame keeps its shape and is centred, with bars on the longer side. A 1080x2338
        // frame in a 540x1300 drawable gives scale min(0.5, 0.556) = 0.5, offsetX 0 and offsetY
        // (1300 - 1169) / 2 = 65.5.
        m.scale = std::min(float(m.outW) / frame.width, float(m.outH) / frame.height);
        m.offsetX = (float(m.outW) - frame.width * m.scale) * 0.5f;
        m.offsetY = (float(m.outH) - frame.height * m.scale) * 0.5f;
        return m;
    }

    // Starts xdotool with these commands unless it still runs; false while busy.
    bool mouseDoes(const std::vector<std::string>& commands) {
        if (mouse > 0) {
            // WNOHANG returns 0 while the child runs, so the frame callback never blocks here; any
            // other result means it is gone and a new one may start.
            if (waitpid(mouse, nullptr, WNOHANG) == 0) return false;
            mouse = -1;
        }
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), commands.begin(), commands.end());
        mouse = testdisplay::spawn(args);
        return mouse > 0;
    }

    std::filesystem::path folder;
    pid_t mouse = -1;
};

TEST_F(PlayTest, AMoveDraggedInTheWindowIsShownAsTheBoardHoldsIt) {
    testdisplay::VirtualDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    std::string error;
    Scene* start = desktop::createStartScene(1, &error);
    ASSERT_NE(start, nullptr) << error;
    auto* scene = static_cast<GameScene*>(start);
    // The checks after the window loop still read the board, so the scene must outlive its run in
    // the director.
    const RefPtr<GameScene> keep(scene);
    Director::getInstance()->runWithScene(scene);
    const std::vector<int> hues = fishHues();
    // A bin of -1 would still yield a distance in binDistance and could pass for a real colour.
    for (int hue : hues) ASSERT_GE(hue, 0) << "a fish picture without colour";

    enum class Phase { Starting, Dragging, Resolving, Done } phase = Phase::Starting;
    std::pair<int, int> swap{-1, -1};
    std::vector<ElementType> before;
    int stepsBefore = 0;
    int restFrames = 0;
    std::string waiting;
    std::vector<uint8_t> picture;
    Mapping mapping;
    // On timeout the callback ends the loop with phase short of Done, which the assertion after
    // the loop reports.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    ASSERT_TRUE(desktop::runWindow(
        [&](desktop::SdlWindow& window) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            mapping = mappingOf(window);
            const auto centre = [&](int cell) {
                return scene->layers.boardLayer->convertToWorldSpace(scene->board.blocks[std::size_t(cell)].position);
            };
            switch (phase) {
                case Phase::Starting: {
                    if (scene->introductionLayer) {
                        const auto [x, y] = mapping.screen(Director::getInstance()->getVisibleOrigin() + Vec2(5, 5));
                        // The result is ignored on purpose: while an earlier click still runs the
                        // call does nothing, and the next frame tries again.
                        mouseDoes({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
                        return true;
                    }
                    if (!atRest(*scene) || scene->move.hintSet.empty()) return true;
                    const auto found = topmostSwap(*scene);
                    // Without a swap the loop ends in Starting, and the failure message shows the
                    // swap as -1 -> -1.
                    if (!found) return false;
                    swap = *found;
                    before.clear();  // a drag that could not start is tried again in the next frame
                    // Random stands in for a cell without a piece, which keeps the indices equal
                    // to those of board.blocks.
                    for (const GameScene::Block& block : scene->board.blocks)
                        before.push_back(block.element ? block.element->getElementType() : Random);
                    stepsBefore = scene->flow.steps;
                    // Press on the piece, drag it most of a cell towards the
                    // neighbour in two motions, release.
                    const Vec2 from = centre(swap.first), to = centre(swap.second);
                    const auto [x0, y0] = mapping.screen(from);
                    const auto [x1, y1] = mapping.screen(from + (to - from) * 0.4f);
                    const auto [x2, y2] = mapping.screen(from + (to - from) * 0.8f);
                    // xdotool runs as its own process, so frames go on between the motions. The
                    // phase moves on only if it started; otherwise swap, snapshot and points are
                    // worked out afresh next frame.
                    if (mouseDoes({"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1", "sleep", "0.1",
                                   "mousemove", std::to_string(x1), std::to_string(y1), "sleep", "0.1", "mousemove",
                                   std::to_string(x2), std::to_string(y2), "sleep", "0.1", "mouseup", "1"}))
                        phase = Phase::Dragging;
                    return true;
                }
                case Phase::Dragging:
                    // A changed step count is the sign that the game took the swap; a drag it
                    // ignores stays here until the deadline.
                    if (scene->flow.steps != stepsBefore) phase = Phase::Resolving;
                    return true;
                case Phase::Resolving:
                    // Half a second at rest: nothing of the move is still on its way.
                    restFrames = atRest(*scene) ? restFrames + 1 : 0;
                    // Rebuilt in each frame, so after a timeout it names what was still pending
                    // last.
                    waiting.clear();
                    if (scene->move.busy) waiting += "busy ";
                    if (!scene->flow.playReady) waiting += "not ready ";
                    if (scene->introductionLayer) waiting += "introduction ";
                    for (const char* key : {"WaitReadyForClear", GameScene::kWaitClearingKey, GameScene::kWaitElementsActionKey})
                        if (scene->isScheduled(key)) waiting.append(key).append(" ");
                    if (restFrames < 30) return true;
                    // The size is handed over with the capture because the indexing below must use
                    // the row length of this very picture.
                    picture = testdisplay::windowPicture(window, &mapping.outW, &mapping.outH);
                    phase = Phase::Done;
                    return false;
                case Phase::Done:
                    return false;
            }
            return false;
        },
        &error))
        << error;

    ASSERT_EQ(phase, Phase::Done) << "the move did not come to rest in time (swap " << swap.first << " -> "
                                  << swap.second << "): " << waiting;
    EXPECT_EQ(scene->flow.steps, stepsBefore - 1);
    int changed = 0;
    // Two pieces merely trading places change at most 2 cells, so 3 or more needs pieces to have
    // been cleared or moved besides. Cells left empty are not counted.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (scene->board.blocks[i].element && scene->board.blocks[i].element->getElementType() != before[i]) ++changed;
    EXPECT_GE(changed, 3) << "the swap cleared nothing";
    ASSERT_FALSE(picture.empty()) << SDL_GetError();

    // Every plain fish shows its colour at the centre of its cell.
    const float cellPixels = scene->board.blockSize * scene->layers.boardLayer->getScale() * mapping.scale;
    // Samples only the middle of a cell, away from its neighbours: cellPixels of 60 gives
    // int(10.8) = 10, a square of 21 by 21 pixels.
    const int radius = std::max(2, int(cellPixels * 0.18f));
    int checked = 0;
    for (const GameScene::Block& block : scene->board.blocks) {
        // Pieces with a status or sub-elements may look different from the plain pictures behind
        // hues, so they are not compared.
        if (!isPlainFish(block)) continue;
        const Vec2 p = mapping.picture(scene->layers.boardLayer->convertToWorldSpace(block.position));
        HueHistogram histogram;
        for (int y = int(p.y) - radius; y <= int(p.y) + radius; ++y)
            for (int x = int(p.x) - radius; x <= int(p.x) + radius; ++x) {
                if (x < 0 || y < 0 || x >= mapping.outW || y >= mapping.outH) continue;
                const uint8_t* px = &picture[(std::size_t(y) * std::size_t(mapping.outW) + std::size_t(x)) * 4];
                // Passing 255 for alpha leaves only the brightness and saturation limits of the
                // histogram in force.
                histogram.add(px[0], px[1], px[2], 255);
            }
        const int seen = histogram.dominant();
        int nearest = -1;
        // Distance runs around the hue circle, so bins 35 and 1 are 2 apart. With no coloured
        // pixels seen is -1, nearest stays -1 and matches no entry of kFish.
        for (int i = 0; i < 6; ++i)
            if (seen >= 0 && (nearest < 0 || binDistance(seen, hues[std::size_t(i)]) < binDistance(seen, hues[std::size_t(nearest)])))
                nearest = i;
        EXPECT_EQ(nearest, fishIndex(block.element->getElementType()))
            << "cell (" << block.row << ", " << block.col << ") shows hue bin " << seen;
        ++checked;
    }
    // Guards against passing on a handful of comparisons: 81 blocks would need at least 40 plain
    // fish.
    EXPECT_GE(checked, int(scene->board.blocks.size()) / 2) << "too few plain fish to tell the picture from the board";
}

}  // namespace
