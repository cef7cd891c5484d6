#include "platform/desktop/DesktopAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/SumLimiter.h"
#include "platform/headless/HeadlessAudio.h"

namespace platform {
namespace {

constexpr int kRate = 44100;
constexpr int kOneShotVoices = 48;     // shared by every channel's one-shots
constexpr int kMaxOneShotsPerChannel = 8;  // a burst of hits on one channel steals its own oldest
// The same clip started again on a channel within this time (several blocks hit in one frame) would
// only stack into one harsh, louder copy of itself: it is heard once.
constexpr uint64_t kSameClipMergeMs = 25;
// The mix: every channel at half level, so music and a burst of loud effects sum with room to spare, then
// the limiter's makeup gain brings the whole back to 0.8 of full level (where the mix was before) and holds
// every peak under -1 dB of full scale.
constexpr int kMixLevel = MIX_MAX_VOLUME / 2;
constexpr float kMakeup = 1.6f;
constexpr float kCeiling = 0.89f;
constexpr float kReleaseSeconds = 0.15f;

bool OpenMixer(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // No format changes allowed: SDL converts for the device, so our PCM can be handed over as it is.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

class DesktopAudio final : public Audio {
public:
    explicit DesktopAudio(int channels)
        : channels_(static_cast<size_t>(std::max(channels, 0))),
          voices_(kOneShotVoices),
          limiter_(kMakeup, kCeiling, kReleaseSeconds, kRate) {
        Mix_AllocateChannels(static_cast<int>(channels_.size()) + kOneShotVoices);
        Mix_MasterVolume(kMixLevel);
        for (int i = 0; i < static_cast<int>(channels_.size()) + kOneShotVoices; ++i) Mix_Volume(i, MIX_MAX_VOLUME);
        Mix_SetPostMix(&DesktopAudio::Limit, this);
    }
    ~DesktopAudio() override {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        for (auto& [clip, chunk] : chunks_) Mix_FreeChunk(chunk.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int ChannelCount() const override { return static_cast<int>(channels_.size()); }

    void Play(int channel, AudioClipRef clip, bool loop) override {
        if (!Valid(channel)) return;
        Mix_HaltChannel(channel);
        Channel& ch = channels_[channel];
        ch.clip = std::move(clip);
        ch.loop = loop;
        Mix_Chunk* chunk = ChunkOf(ch.clip);
        if (!chunk) return;
        Mix_Volume(channel, Level(ch.volume));
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) >= 0 && paused_) Mix_Pause(channel);
    }

    void PlayOneShot(int channel, AudioClipRef clip, float volumeScale) override {
        if (!Valid(channel)) return;
        Mix_Chunk* chunk = ChunkOf(clip);
        if (!chunk) return;
        const uint64_t now = SDL_GetTicks64();
        for (const Voice& v : voices_) {
            if (v.owner == channel && v.clip == clip && now - v.startedMs < kSameClipMergeMs) return;
        }
        const int k = PickVoice(channel);
        const int mixer = VoiceChannel(k);
        Mix_HaltChannel(mixer);
        voices_[k] = {channel, ++serial_, std::clamp(volumeScale, 0.0f, 1.0f), std::move(clip), now};
        Mix_Volume(mixer, Level(channels_[channel].volume * voices_[k].scale));
        if (Mix_PlayChannel(mixer, chunk, 0) >= 0 && paused_) Mix_Pause(mixer);
    }

    void Stop(int channel) override {
        if (!Valid(channel)) return;
        Mix_HaltChannel(channel);
        for (int k = 0; k < kOneShotVoices; ++k) {
            if (voices_[k].owner == channel) {
                Mix_HaltChannel(VoiceChannel(k));
                voices_[k].owner = -1;
            }
        }
    }

    // SDL2_mixer counts a paused channel as playing, as this interface asks.
    bool IsPlaying(int channel) const override { return Valid(channel) && Mix_Playing(channel) != 0; }

    void SetVolume(int channel, float volume) override {
        if (!Valid(channel)) return;
        Channel& ch = channels_[channel];
        ch.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
        Mix_Volume(channel, Level(ch.volume));
        for (int k = 0; k < kOneShotVoices; ++k) {
            if (voices_[k].owner == channel) Mix_Volume(VoiceChannel(k), Level(ch.volume * voices_[k].scale));
        }
    }
    float Volume(int channel) const override { return Valid(channel) ? channels_[channel].volume : 0.0f; }

    void SetPaused(bool paused) override {
        if (paused == paused_) return;
        paused_ = paused;
        if (paused) {
            Mix_Pause(-1);
        } else {
            Mix_Resume(-1);
        }
    }
    bool Paused() const override { return paused_; }

private:
    struct Channel {
        AudioClipRef clip;
        bool loop = false;
        float volume = 1.0f;
    };
    struct Voice {
        int owner = -1;  // logical channel, -1 free
        uint64_t serial = 0;
        float scale = 1.0f;
        AudioClipRef clip;  // kept alive while it may sound
        uint64_t startedMs = 0;
    };
    struct Chunk {
        Mix_Chunk* chunk = nullptr;
        AudioClipRef keep;          // the PCM the chunk points into
        std::vector<int16_t> stereo;  // a mono clip widened to stereo
    };

    bool Valid(int channel) const { return channel >= 0 && channel < ChannelCount(); }
    int VoiceChannel(int k) const { return ChannelCount() + k; }
    static int Level(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

    // On the audio thread, after the mixer has summed the channels (16-bit stereo, as opened).
    static void Limit(void* self, Uint8* stream, int bytes) {
        if (bytes <= 0) return;
        static_cast<DesktopAudio*>(self)->limiter_.Process(reinterpret_cast<int16_t*>(stream),
                                                           static_cast<size_t>(bytes) / (2 * sizeof(int16_t)), 2);
    }

    Mix_Chunk* ChunkOf(const AudioClipRef& clip) {
        if (!clip || clip->Frames() == 0) return nullptr;
        if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
        if (clip->sampleRate != kRate || (clip->channels != 1 && clip->channels != 2)) {
            std::fprintf(stderr, "volley: audio clip \"%s\" is %d Hz with %d channels; only 44100 Hz mono or stereo plays\n",
                         clip->name.c_str(), clip->sampleRate, clip->channels);
            chunks_[clip.get()] = Chunk{nullptr, clip, {}};
            return nullptr;
        }
        Chunk entry;
        entry.keep = clip;
        const int16_t* data = clip->samples.data();
        size_t values = clip->samples.size();
        if (clip->channels == 1) {
            entry.stereo.resize(values * 2);
            for (size_t i = 0; i < values; ++i) entry.stereo[2 * i] = entry.stereo[2 * i + 1] = clip->samples[i];
            data = entry.stereo.data();
            values = entry.stereo.size();
        }
        entry.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(data)),
                                        static_cast<Uint32>(values * sizeof(int16_t)));
        Mix_Chunk* chunk = entry.chunk;
        chunks_.emplace(clip.get(), std::move(entry));
        return chunk;
    }

    int PickVoice(int owner) const {
        int freeVoice = -1, oldestOwn = -1, oldestAny = -1, ownCount = 0;
        for (int k = 0; k < kOneShotVoices; ++k) {
            if (voices_[k].owner < 0 || Mix_Playing(VoiceChannel(k)) == 0) {
                if (freeVoice < 0) freeVoice = k;
                continue;
            }
            if (voices_[k].owner == owner) {
                ++ownCount;
                if (oldestOwn < 0 || voices_[k].serial < voices_[oldestOwn].serial) oldestOwn = k;
            }
            if (oldestAny < 0 || voices_[k].serial < voices_[oldestAny].serial) oldestAny = k;
        }
        if (ownCount >= kMaxOneShotsPerChannel) return oldestOwn;
        if (freeVoice >= 0) return freeVoice;
        return oldestOwn >= 0 ? oldestOwn : oldestAny;
    }

    std::vector<Channel> channels_;
    std::vector<Voice> voices_;
    SumLimiter limiter_;
    std::unordered_map<const AudioClip*, Chunk> chunks_;
    uint64_t serial_ = 0;
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<Audio> CreateDesktopAudio(int channels) {
    std::string why;
    if (!OpenMixer(why)) {
        std::fprintf(stderr, "volley: no sound device (%s); playing on without sound (SDL_AUDIODRIVER=dummy)\n",
                     why.c_str());
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string whyDummy;
        if (!OpenMixer(whyDummy)) {
            std::fprintf(stderr, "volley: even the dummy sound driver failed (%s); sound is off\n", whyDummy.c_str());
            return std::make_unique<HeadlessAudio>(channels);
        }
    }
    return std::make_unique<DesktopAudio>(channels);
}

}  // namespace platform
