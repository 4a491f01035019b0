// Cost of one frame with 2,000 nodes, each running a never-ending sequence of a
// move, a scale, a fade, a delay and a call, stepped at 1/60 s.
#include <benchmark/benchmark.h>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

void BM_FrameWithRunningSequences(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->step(0.f);

    const int count = static_cast<int>(state.range(0));
    long calls = 0;
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 40) * 20.f, static_cast<float>(i / 40) * 20.f);
        scene->addChild(node);
        // Staggered lengths, so that parts end in different frames.
        const float d = 0.1f + static_cast<float>(i % 7) * (1.f / 60.f);
        node->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(d, Vec2(10, 0)), ScaleTo::create(d, 1.2f), FadeTo::create(d, 128), DelayTime::create(d),
            CallFunc::create([&calls] { ++calls; }))));
    }
    director->step(1.f / 60.f);

    for (auto _ : state) {
        director->step(1.f / 60.f);
        // The game polls the count of one node every frame.
        benchmark::DoNotOptimize(scene->getChildren()[0]->getNumberOfRunningActions());
    }
    state.counters["nodes"] = count;
    state.counters["calls"] = static_cast<double>(calls);
    director->reset();
}

}  // namespace

BENCHMARK(BM_FrameWithRunningSequences)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
