#pragma once
// The synthesiser: renders a parsed recipe to 16-bit stereo PCM at 44100 Hz.
// Rendering is deterministic (the noise comes from a fixed-seed generator) and depends on nothing
// but the recipe, so it may run on any thread.
#include <string_view>

#include "platform/Audio.h"
#include "presentation/synth/SfxRecipe.h"

namespace synth {

constexpr int kSampleRate = 44100;

// A looping recipe renders to exactly its bars (the tails of the last notes and effects are folded
// onto its start, so the loop point is seamless); an effect renders until its last sound has died
// away, or to its `length`.
platform::AudioClip Render(const Recipe& recipe);

// Parses and renders; throws RecipeError.
platform::AudioClip RenderText(std::string_view text, std::string_view file);

}  // namespace synth
