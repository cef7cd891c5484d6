#pragma once
// Audio without output: keeps every channel's clip, volume, position and one-shots on the
// simulated clock (Update), and a history of what was started, so tests can assert what plays.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"

namespace platform {

class HeadlessAudio final : public Audio {
public:
    struct OneShot {
        AudioClipRef clip;
        float volumeScale = 1.0f;
        double positionSeconds = 0.0;
    };
    struct Channel {
        AudioClipRef clip;              // the main clip, kept after it ends (as a sound card would)
        bool playing = false;
        bool loop = false;
        double positionSeconds = 0.0;   // within the main clip
        float volume = 1.0f;
        std::vector<OneShot> oneShots;  // still sounding
    };
    enum class EventKind { Play, OneShot, Stop };
    struct Event {
        double timeSeconds = 0.0;  // on this output's clock (sum of Update steps)
        int channel = 0;
        EventKind kind = EventKind::Play;
        AudioClipRef clip;    // null for Stop
        float volume = 0.0f;  // the channel's volume at that moment
        std::string_view ClipName() const { return clip ? std::string_view(clip->name) : std::string_view(); }
    };
    // The history keeps the latest events only, so a long headless run neither grows nor allocates.
    static constexpr size_t kHistoryLimit = 4096;

    explicit HeadlessAudio(int channels = kDefaultAudioChannels);

    int ChannelCount() const override { return static_cast<int>(channels_.size()); }
    void Play(int channel, AudioClipRef clip, bool loop) override;
    void PlayOneShot(int channel, AudioClipRef clip, float volumeScale = 1.0f) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;
    void SetVolume(int channel, float volume) override;
    float Volume(int channel) const override;
    void SetPaused(bool paused) override { paused_ = paused; }
    bool Paused() const override { return paused_; }
    void Update(double realSeconds) override;

    const Channel& State(int channel) const;
    // Whether anything at all would be heard on the channel now (main clip or one-shot, volume > 0).
    bool Audible(int channel) const;
    const std::vector<Event>& History() const { return history_; }

private:
    bool Valid(int channel) const { return channel >= 0 && channel < ChannelCount(); }
    void Record(int channel, EventKind kind, const AudioClipRef& clip);

    std::vector<Channel> channels_;
    std::vector<Event> history_;
    bool paused_ = false;
    double now_ = 0.0;
};

}  // namespace platform
