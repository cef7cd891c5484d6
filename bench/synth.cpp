// Render times of the synthesiser: typical effects (rendered on first use, on the game's thread)
// and every music track (rendered once on the worker thread at start-up).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/Files.h"
#include "presentation/synth/Synth.h"

namespace {

// The file is read before the loop, so disk time is left out. The clip's length is reported beside
// the render time, to judge a track by its duration.
void RenderRecipe(benchmark::State& state, const std::filesystem::path& file) {
    const std::string text = ReadFile(file);
    double seconds = 0;
    for (auto _ : state) {
        const platform::AudioClip clip = synth::RenderText(text, file.string());
        seconds = clip.Seconds();
        benchmark::DoNotOptimize(clip.samples.data());
    }
    state.counters["clip_s"] = seconds;
}

// The initializer runs before main, so the benchmarks are registered by the time the library looks
// for them; the value itself is not used. Each lambda copies its path because it runs long after
// this loop.
const int registered = [] {
    const std::filesystem::path root = SV_SOURCE_RESOURCES;
    for (const char* effect : {"coin", "sfx_block_hit", "sfx_block_destroy", "shot_propeller", "sfx_bomb_explode",
                               "result_best"}) {
        const auto file = root / "SFX" / (std::string(effect) + ".sfx");
        benchmark::RegisterBenchmark(("Effect/" + std::string(effect)).c_str(),
                                     [file](benchmark::State& s) { RenderRecipe(s, file); })
            ->Unit(benchmark::kMillisecond);
    }
    // With an error code, a BGM folder that cannot be opened gives an empty loop instead of an
    // exception during static initialization.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / "BGM", ec)) {
        if (entry.path().extension() != ".sfx") continue;
        const auto file = entry.path();
        benchmark::RegisterBenchmark(("Music/" + file.stem().string()).c_str(),
                                     [file](benchmark::State& s) { RenderRecipe(s, file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return 0;
}();

}  // namespace
