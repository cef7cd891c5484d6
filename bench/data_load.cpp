// Loading the whole shipped data set as start-up does: the string table, every spec table and every
// pattern file, read from the source tree's resources folder.
#include <benchmark/benchmark.h>

#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "data/AchievementSpecManager.h"
#include "data/BoosterSpecManager.h"
#include "data/ConstStringManager.h"
#include "data/PatternReader.h"
#include "data/StageSpecBlockManager.h"
#include "data/StageSpecItemManager.h"
#include "data/StageSpecManager.h"
#include "data/StageSpecMapManager.h"
#include "platform/Resources.h"

namespace {

// Measures three costs: building every table plus the pattern reader, building the pattern reader
// alone, and querying a reader that is already built. Each function sets the resource root before
// its first Create call, since those calls are given no path. The two loading benchmarks create
// their objects inside the timed loop, so an iteration pays for building them and for letting them
// go; the query benchmark creates its reader beforehand and times only the lookups.
void LoadAllTablesAndPatterns(benchmark::State& state) {
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    size_t patterns = 0;
    for (auto _ : state) {
        // Declared before the string table that is created with it, so it is destroyed after that
        // table.
        StrSymbolManager symbols;
        auto strings = ConstStringManager::Create(LanguageType::EN, symbols);
        auto bullets = CustomizeSpecBulletManager::Create();
        auto planes = CustomizeSpecPlaneManager::Create();
        auto music = CustomizeSpecBGMManager::Create();
        auto stages = StageSpecManager::Create();
        auto maps = StageSpecMapManager::Create();
        auto blocks = StageSpecBlockManager::Create();
        auto items = StageSpecItemManager::Create();
        auto achievements = AchievementSpecManager::Create();
        auto boosters = BoosterSpecManager::Create();
        auto reader = PatternReader::Create();
        // Overwritten on each pass rather than added up, so the counter reports the patterns of
        // one load however many iterations ran.
        patterns = reader->PatternsList.size();
        benchmark::DoNotOptimize(strings->stringMap.size() + planes->specList.size() + stages->specList.size());
    }
    state.counters["patterns"] = static_cast<double>(patterns);
}
BENCHMARK(LoadAllTablesAndPatterns)->Unit(benchmark::kMillisecond);

void ReadPatternsOnly(benchmark::State& state) {
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    for (auto _ : state) benchmark::DoNotOptimize(PatternReader::Create());
}
BENCHMARK(ReadPatternsOnly)->Unit(benchmark::kMillisecond);

// The per-pattern query the run makes, over the shipped patterns.
void SelectCandidates(benchmark::State& state) {
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    // Built outside the loop, so no file reading enters the timing.
    const auto reader = PatternReader::Create();
    int32_t map = 101;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader->GetPaternListWithMapID(map, 5, 7));
        // Steps through 101 to 105 and wraps: after 104 comes 105, then 101 again.
        map = map == 105 ? 101 : map + 1;
    }
}
BENCHMARK(SelectCandidates);

}  // namespace
