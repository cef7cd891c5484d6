// One headless frame with 1,000 active objects, each with a trivial component: time per frame, and heap
// allocations per frame (counted by replacing the global operator new; the goal is none).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AllocationCounter.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Renderer.h"
#include "platform/Widgets.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

class Spinner : public platform::Component {
public:
    void Update() override { angle += 90.0f * platform::Time::deltaTime(); }
    float angle = 0;
};

// A component that keeps a task waiting and a call pending all the time, as the game's managers do.
class Busy : public platform::Component {
public:
    void Start() override {
        StartTask(Loop());
        Again();
    }
    void Again() {
        Invoke("again", 0.5, [this] { Again(); });
    }
    platform::Task Loop() {
        for (;;) co_await platform::WaitSeconds(0.1);
    }
};

// Draws nothing: measures the engine's walk that builds the draw list for a real renderer.
class NullRenderer : public platform::Renderer {
public:
    void Draw(std::span<const platform::DrawItem> items, const platform::ScreenInfo&) override {
        benchmark::DoNotOptimize(items.data());
    }
};

void RunFrames(benchmark::State& state, bool withColliders, bool busy, bool withSprites = false) {
    platform::HeadlessBackend headless;
    NullRenderer renderer;
    if (withSprites) headless.SetRenderer(&renderer);
    platform::Engine engine(headless);
    for (int i = 0; i < 1000; ++i) {
        platform::GameObject& o = platform::Scene::CreateObject("Object");
        o.SetLocalPosition({static_cast<float>(i % 40) * 25.0f - 500.0f, static_cast<float>(i / 40) * 60.0f - 750.0f});
        o.AddComponent<Spinner>();
        if (withColliders) o.AddComponent<platform::CircleCollider>().radius = 10;
        if (busy && i % 10 == 0) o.AddComponent<Busy>();
        if (withSprites) o.AddComponent<platform::Sprite>().depth = i % 3;
    }
    for (int i = 0; i < 120; ++i) engine.RunFrame();  // reach the steady state

    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        engine.RunFrame();
        ++frames;
    }
    const long long allocations = bench::Allocations() - before;
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

void BM_EmptyFrame1000Objects(benchmark::State& state) { RunFrames(state, false, false); }
void BM_Frame1000ObjectsWithColliders(benchmark::State& state) { RunFrames(state, true, false); }
void BM_Frame1000ObjectsWithTasksAndCalls(benchmark::State& state) { RunFrames(state, false, true); }
void BM_Frame1000SpritesDrawListBuilt(benchmark::State& state) { RunFrames(state, false, false, true); }

}  // namespace

BENCHMARK(BM_EmptyFrame1000Objects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame1000ObjectsWithColliders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame1000ObjectsWithTasksAndCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame1000SpritesDrawListBuilt)->Unit(benchmark::kMicrosecond);
