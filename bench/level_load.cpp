// Loading one level: reading and decrypting its file, parsing the map, and
// building the board model with all its nodes. Two 9 x 9 levels: 403, a
// typical one (81 objects, one per cell), and 536, the fullest (113 objects).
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
        GameScene* scene = GameScene::create(static_cast<int>(state.range(0)) - 1, false);
        if (scene == nullptr) {
            state.SkipWithError("the level does not load: build the content (pebblix-levels)");
            break;
        }
        benchmark::DoNotOptimize(scene);
        // Releases the scene and its nodes, as the end of a frame would.
        engine::AutoreleasePool::getInstance().clear();
    }
}
BENCHMARK(BM_LoadLevel)->Arg(403)->Arg(536)->Unit(benchmark::kMicrosecond);

// The same without the release of the scene.
void BM_LoadLevelCreateOnly(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        GameScene* scene = GameScene::create(static_cast<int>(state.range(0)) - 1, false);
        if (scene == nullptr) {
            state.SkipWithError("the level does not load: build the content (pebblix-levels)");
            break;
        }
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelCreateOnly)->Arg(403)->Arg(536)->Unit(benchmark::kMicrosecond);

// The file and map part alone.
void BM_DecryptAndParse(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        const std::string name = "level_" + std::to_string(state.range(0)) + ".tmx.bin";
        const std::string text = VeskoLibrary::CommonUtils::getBinFileContents(name);
        engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(text, "");
        if (map == nullptr) {
            state.SkipWithError("the level does not parse");
            break;
        }
        benchmark::DoNotOptimize(map);
        engine::AutoreleasePool::getInstance().clear();
    }
}
BENCHMARK(BM_DecryptAndParse)->Arg(403)->Arg(536)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
