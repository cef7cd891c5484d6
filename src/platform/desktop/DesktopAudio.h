#pragma once
// Audio output through SDL2_mixer (desktop programs only: built into sv_desktop).
#include <memory>

#include "platform/Audio.h"

namespace platform {

// Opens the sound device at 44100 Hz, 16-bit stereo. Each logical channel has one mixer channel for
// its main clip, and one-shots draw from a shared pool of further mixer channels (SDL2_mixer has a
// single music stream, so music plays on ordinary channels too, which is what lets two tracks
// cross-fade). With no usable device it says so once on standard error and opens SDL's "dummy"
// driver (everything runs, nothing is heard); should even that fail, the output is headless.
std::unique_ptr<Audio> CreateDesktopAudio(int channels = kDefaultAudioChannels);

}  // namespace platform
