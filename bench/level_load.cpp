// Loading one level: reading and decrypting its file, parsing the map, and
// building the board model with all its nodes. Two 9 x 9 levels: 403, a
// typical one (81 objects, one per cell), and 536, the fullest (113 objects).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "engine/base/Ref.h"
#include "engine/tiled/TMXTiledMap.h"
#include "services/CommonUtils.h"
#include "sim/Headless.h"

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
BENCHMARK(BM_LoadLevelCreateOnly)->Arg(403)->Arg(536)->Arg(578)->Unit(benchmark::kMicrosecond);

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

double threadMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Every shipped level, each loaded (created, as BM_LoadLevelCreateOnly) seven
// times; the median of a level's loads is its figure. Reports the slowest
// level's figure against the 200 us target, and the median over all levels.
void BM_LoadEveryLevel(benchmark::State& state) {
    setup();
    constexpr int kLevels = 616;
    constexpr int kRepeats = 7;
    for (auto _ : state) {
        std::vector<double> figures;
        double slowest = 0.0;
        int slowestLevel = 0;
        for (int level = 1; level <= kLevels; ++level) {
            double loads[kRepeats];
            for (double& load : loads) {
                const double began = threadMicros();
                GameScene* scene = GameScene::create(level - 1, false);
                load = threadMicros() - began;
                if (scene == nullptr) {
                    state.SkipWithError("a level does not load: build the content (pebblix-levels)");
                    return;
                }
                engine::AutoreleasePool::getInstance().clear();
            }
            std::nth_element(loads, loads + kRepeats / 2, loads + kRepeats);
            const double figure = loads[kRepeats / 2];
            figures.push_back(figure);
            if (figure > slowest) {
                slowest = figure;
                slowestLevel = level;
            }
        }
        std::nth_element(figures.begin(), figures.begin() + kLevels / 2, figures.end());
        state.counters["slowest_us"] = slowest;
        state.counters["slowest_level"] = slowestLevel;
        state.counters["median_us"] = figures[kLevels / 2];
        state.counters["slowest_of_target"] = slowest / 200.0;
    }
}
BENCHMARK(BM_LoadEveryLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
