#pragma once
// Audio output: a fixed set of numbered channels that play PCM clips.
//
// Each channel plays one main clip (once or looping) and, on top of it, any number of overlapping
// one-shots. The channel's volume scales both. The backend is chosen at start-up: headless keeps
// the whole state without output (tests read it back), desktop mixes through SDL2_mixer.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// 16-bit signed PCM, interleaved when stereo.
struct AudioClip {
    std::string name;              // the resource path it was made from ("SFX/coin")
    int sampleRate = 44100;        // frames per second
    int channels = 2;              // 1 mono, 2 stereo
    std::vector<int16_t> samples;  // Frames() * channels values

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

class Audio {
public:
    virtual ~Audio() = default;

    // Channels are numbered 0 .. ChannelCount() - 1; calls naming another channel do nothing.
    virtual int ChannelCount() const = 0;

    // Starts `clip` from its beginning as the channel's main clip, replacing what it played.
    // A looping clip repeats until stopped. A null clip just stops the main clip.
    virtual void Play(int channel, AudioClipRef clip, bool loop) = 0;
    // Plays `clip` once over whatever the channel plays; one-shots overlap one another, follow the
    // channel's volume times `volumeScale`, and end with Stop. A sound card output may play the
    // same clip started twice on one channel within a few milliseconds only once (it would just be
    // a louder copy); the headless output keeps every one.
    virtual void PlayOneShot(int channel, AudioClipRef clip, float volumeScale = 1.0f) = 0;
    // Ends the main clip and every one-shot of the channel at once.
    virtual void Stop(int channel) = 0;
    // Whether the main clip plays; while output is paused a started clip still counts as playing.
    virtual bool IsPlaying(int channel) const = 0;

    // 0 (silent) .. 1 (as rendered); values outside are clamped. Applies at once to what plays.
    virtual void SetVolume(int channel, float volume) = 0;
    virtual float Volume(int channel) const = 0;

    // The player's sound setting: pauses or resumes all output, keeping every play position.
    // Clips started while paused start paused.
    virtual void SetPaused(bool paused) = 0;
    virtual bool Paused() const = 0;

    // Called once a frame with the real-time step. The headless backend moves its play positions
    // by it (so clips end on the simulated clock); the desktop one plays on the sound card's clock.
    virtual void Update(double realSeconds) { (void)realSeconds; }
};

// The process's audio output. Until a backend installs its own, a headless one with
// kDefaultAudioChannels channels.
constexpr int kDefaultAudioChannels = 32;
Audio& GetAudio();
// Replaces the output (null restores a fresh headless one); returns the previous one.
std::unique_ptr<Audio> SetAudio(std::unique_ptr<Audio> audio);

}  // namespace platform
