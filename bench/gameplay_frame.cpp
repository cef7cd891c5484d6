// A stress frame of play: every slot of every visible line holds a block, the plane fires its
// fastest three-line volleys, with fever off and on. Reports time per frame and heap allocations
// per frame once the pools are full (counted by replacing the global operator new; the goal is
// none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "base/Singleton.h"
#include "common/OfflinePlayer.h"
#include "common/TempDir.h"
#include "data/BoosterSpecManager.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/GamePlayStaging.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayPlane.h"
#include "platform/Engine.h"
#include "platform/Resources.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/Screen.h"
#include "registry/GameInstance.h"
#include "screens/PlayUIManager.h"
#include "screens/UIManager.h"

namespace {
namespace fs = std::filesystem;

// The shipped data with one stage that never ends and one pattern that fills ten lines.
struct StressWorld {
    StressWorld() {
        SingletonState::appIsClosing() = false;
        const fs::path shipped = SV_SOURCE_RESOURCES;
        for (const auto& entry : fs::directory_iterator(shipped))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), resources / entry.path().filename());
        fs::copy(shipped / "scenes", resources / "scenes", fs::copy_options::recursive);
        fs::create_directories(resources / "Patterns");
        std::ofstream(resources / "StageSpec_Data.csv")
            << "Stage,BlockLifeIncreaseRatio,PatternLevelMin,PatternLevelMax,PatternCount,PatternInterval,"
               "StageInterval,DefaultBlockSpeed\n1,0,1,1,1000000,0,1,0.5\n";
        std::string pattern = "Level = 1\nTimeScale = 1\nTargetMapId = { 101, 102, 103, 104, 105, 200, }\n";
        for (int line = 0; line < 10; ++line) {
            pattern += "Line = {\n";
            for (int slot = 1; slot <= 5; ++slot)
                pattern += "Block = { Type = 0, Slot = " + std::to_string(slot) +
                           ", Id = 1, LifeLevel = 4, MovementSpeed = 0, },\n";
            pattern += "}\n";
        }
        std::ofstream(resources / "Patterns" / "wall.txt") << pattern;
        platform::Resources::SetRoot(resources);

        backend = std::make_unique<platform::HeadlessBackend>();
        engine = std::make_unique<platform::Engine>(*backend);
        GameInstance& registry = GameInstance::InitializeFromAwake(1);
        player = std::make_unique<OfflinePlayer>(data);
        boosters = std::make_unique<BoosterManager>(player->data, player->userData, registry.randomGenerator());
        std::vector<BoosterSpec> specs;
        for (const auto& spec : registry.boosterSpecManager().GetAllSpecs()) specs.push_back(*spec);
        boosters->SetSpecTable(specs);
        boosters->Initialize();
        // The game's own play screen, made as at start-up; the run starts as a retry starts it.
        UIManager::Instance()->SetScreenSize(static_cast<float>(platform::Screen::width()),
                                             static_cast<float>(platform::Screen::height()));
        PlayUIManager* screen = PlayUIManager::Instance();
        for (int i = 0; i < 200 && !ObjectPoolManager::Instance()->Filled(); ++i) backend->Advance();
        GamePlayManager::Instance()->GameStart();
        screen->Initialize();
        GamePlayManager::Instance()->ClearAllBlock();
        for (int i = 0; i < 200 && screen->bIsStartEffect; ++i) backend->Advance();
    }
    ~StressWorld() {
        engine.reset();
        backend.reset();
        boosters.reset();
        player.reset();
    }

    // Keeps the field full: blocks never run out of life, the plane is untouchable, and a new
    // wall comes whenever the old one has thinned.
    void Prime(bool fever) {
        GamePlayManager* gm = GamePlayManager::Instance();
        gm->CancelInvoke();
        GamePlayStaging::nMultiShotCount(*gm) = 2;
        GamePlayStaging::fBulletSpeed(*gm) = 0.025f;
        GamePlayStaging::bIsFever(*gm) = GamePlayStaging::bIsSuperPower(*gm) = fever;
        PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
        plane->isInvincible = true;
        plane->invincibleLeft = 1e9f;
        Refill();
    }
    void Refill() {
        GamePlayManager* gm = GamePlayManager::Instance();
        ObjectPoolManager* pools = ObjectPoolManager::Instance();
        auto blocks = pools->ActivatedPlayBlocks();
        for (PlayBlock* b : blocks) pools->FreePlayBlockToPool(b);
        gm->CreateStageBlock();
        gm->CancelInvoke();
        const float H = gm->FieldHeight();
        // Bring the wall down so that every line is on screen at once.
        for (PlayBlock* b : pools->poolPlayBlock.ActivatedList()) {
            b->fLife = 1e7f;
            const platform::Vec2 p = b->gameObject().localPosition();
            b->gameObject().SetLocalPosition(platform::Vec2{p.x, p.y - H + 100});
        }
    }
    size_t Blocks() const { return ObjectPoolManager::Instance()->poolPlayBlock.ActivatedList().size(); }

    // Made first and removed last, after everything that reads or writes them has gone.
    const TempDir resourcesDir{"sv-bench-res-"}, dataDir{"sv-bench-data-"};
    const fs::path& resources = resourcesDir.path();
    const fs::path& data = dataDir.path();
    std::unique_ptr<platform::HeadlessBackend> backend;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<OfflinePlayer> player;
    std::unique_ptr<BoosterManager> boosters;
};

void BM_StressFrame(benchmark::State& state) {
    StressWorld world;
    const bool fever = state.range(0) != 0;
    world.Prime(fever);
    // Warm up: bullets, bursts, hit sounds and the engine's own lists reach their steady sizes.
    for (int i = 0; i < 8; ++i) {
        world.backend->Advance(150);
        world.Refill();
    }
    const bool trap = std::getenv("SV_BENCH_TRAP_ALLOC") != nullptr;
    long long allocations = 0;
    long long frames = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        if (world.Blocks() < 40) {
            state.PauseTiming();
            world.Refill();
            state.ResumeTiming();
        }
        const long long before = bench::Allocations();
        bench::TrapAllocations(trap);
        world.backend->Advance(1);
        bench::TrapAllocations(false);
        allocations += bench::Allocations() - before;
        frames += 1;
        blocks += world.Blocks();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["blocks"] = static_cast<double>(blocks) / static_cast<double>(frames);
    state.counters["bullets"] =
        static_cast<double>(ObjectPoolManager::Instance()->poolBullet.ActivatedList().size());
}
BENCHMARK(BM_StressFrame)->Arg(0)->Arg(1)->ArgName("fever")->Unit(benchmark::kMicrosecond);

// Placing a whole wall of 50 blocks (the frame a pattern arrives), at a stage number of one or
// two digits: names longer than a short string's buffer cost the engine's renaming one
// allocation each.
void BM_PlacePattern(benchmark::State& state) {
    StressWorld world;
    world.Prime(false);
    GamePlayManager* gm = GamePlayManager::Instance();
    GamePlayStaging::nGameStage(*gm) = static_cast<int32_t>(state.range(0));
    world.Refill();
    long long allocations = 0;
    long long placings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto blocks = ObjectPoolManager::Instance()->ActivatedPlayBlocks();
        for (PlayBlock* b : blocks) ObjectPoolManager::Instance()->FreePlayBlockToPool(b);
        state.ResumeTiming();
        const long long before = bench::Allocations();
        gm->CreateStageBlock();
        allocations += bench::Allocations() - before;
        placings += 1;
        state.PauseTiming();
        gm->CancelInvoke();
        state.ResumeTiming();
    }
    state.counters["allocs_per_pattern"] = static_cast<double>(allocations) / static_cast<double>(placings);
}
BENCHMARK(BM_PlacePattern)->Arg(1)->Arg(12)->ArgName("stage")->Unit(benchmark::kMicrosecond);

}  // namespace
