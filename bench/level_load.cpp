// Loading one level: reading and decrypting its file, parsing the map, and
// building the board model with all its nodes. The 9 x 9 level used is the
// fullest of the shipped 9 x 9 maps (level 536, 113 objects).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Headless.h"
#include "board/GameScene.h"
#include "engine/base/Ref.h"
#include "engine/tiled/TMXTiledMap.h"
#include "services/CommonUtils.h"

namespace {

constexpr int kLevelIndex = 535;

struct Setup {
    Setup() {
        char pattern[] = "/tmp/pebblix-bench-level-XXXXXX";
        writable = mkdtemp(pattern);
        Headless::Options options;
        options.contentRoot = PEBBLIX_CONTENT_OUT;
        options.writablePath = writable + "/";
        options.seed = 1;
        Headless::setUp(options);
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(writable, ec);
    }
    std::string writable;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_LoadLevel(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        GameScene* scene = GameScene::create(kLevelIndex, false);
        if (scene == nullptr) {
            state.SkipWithError("level 536 does not load: build the content (pebblix-levels)");
            break;
        }
        benchmark::DoNotOptimize(scene);
        // Releases the scene and its nodes, as the end of a frame would.
        engine::AutoreleasePool::getInstance().clear();
    }
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMicrosecond);

// The same without the release of the scene.
void BM_LoadLevelCreateOnly(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        GameScene* scene = GameScene::create(kLevelIndex, false);
        if (scene == nullptr) {
            state.SkipWithError("level 536 does not load: build the content (pebblix-levels)");
            break;
        }
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelCreateOnly)->Unit(benchmark::kMicrosecond);

// The file and map part alone.
void BM_DecryptAndParse(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        const std::string text = VeskoLibrary::CommonUtils::getBinFileContents("level_536.tmx.bin");
        engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(text, "");
        if (map == nullptr) {
            state.SkipWithError("level 536 does not parse");
            break;
        }
        benchmark::DoNotOptimize(map);
        engine::AutoreleasePool::getInstance().clear();
    }
}
BENCHMARK(BM_DecryptAndParse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
