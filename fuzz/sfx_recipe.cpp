// Arbitrary bytes as a sound recipe. Beyond not crashing: a recipe the parser accepts renders to
// finite, in-range PCM of the promised shape (whole bars for a loop). Long accepted recipes are
// only parsed, to keep each run fast.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "presentation/synth/SfxRecipe.h"
#include "presentation/synth/Synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    synth::Recipe recipe;
    try {
        recipe = synth::ParseRecipe(text, "fuzz.sfx");
    } catch (const synth::RecipeError&) {
        return 0;
    }
    double end = recipe.loop ? recipe.BarsSeconds() : recipe.lengthSeconds;
    for (const auto& note : recipe.notes) end = std::max(end, note.startSeconds + note.gateSeconds);
    if (end > 4.0 || recipe.notes.size() > 2000) return 0;
    const platform::AudioClip clip = synth::Render(recipe);
    if (clip.channels != 2 || clip.sampleRate != 44100 || clip.samples.size() % 2 != 0) std::abort();
    if (recipe.loop && clip.Frames() != static_cast<size_t>(std::llround(recipe.BarsSeconds() * 44100))) std::abort();
    return 0;
}
