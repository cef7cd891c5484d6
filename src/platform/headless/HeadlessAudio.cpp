/*
 * Plays clips by arithmetic on a simulated clock and holds the audio output shared by the whole
 * process. Play, PlayOneShot and Stop change a channel at once and log an event stamped with that
 * clock; only Update moves the clock, advances positions and retires what has ended. Calls for a
 * channel out of range change nothing.
 */
#include "platform/headless/HeadlessAudio.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
std::unique_ptr<Audio>& Installed() {
    static std::unique_ptr<Audio> audio;
    return audio;
}
}  // namespace

// Creates the headless output when none is installed, also after SetAudio(nullptr), so there is an
// object to refer to.
Audio& GetAudio() {
    auto& audio = Installed();
    if (!audio) audio = std::make_unique<HeadlessAudio>();
    return *audio;
}

// The caller owns the returned output, so references taken from GetAudio earlier last only as long
// as the caller keeps it.
std::unique_ptr<Audio> SetAudio(std::unique_ptr<Audio> audio) {
    std::unique_ptr<Audio> previous = std::move(Installed());
    Installed() = std::move(audio);
    return previous;
}

HeadlessAudio::HeadlessAudio(int channels) : channels_(static_cast<size_t>(std::max(channels, 0))) {
    history_.reserve(kHistoryLimit);
    for (Channel& ch : channels_) ch.oneShots.reserve(16);
}

void HeadlessAudio::Record(int channel, EventKind kind, const AudioClipRef& clip) {
    // Dropping the older half at once makes the shift rare: 4096 events shrink to 2048, so one
    // erase serves 2048 records.
    if (history_.size() == kHistoryLimit) history_.erase(history_.begin(), history_.begin() + kHistoryLimit / 2);
    history_.push_back({now_, channel, kind, clip, channels_[channel].volume});
}

void HeadlessAudio::Play(int channel, AudioClipRef clip, bool loop) {
    if (!Valid(channel)) return;
    Channel& ch = channels_[channel];
    ch.clip = std::move(clip);
    ch.loop = loop;
    ch.positionSeconds = 0.0;
    // Update dereferences the clip of a playing channel, so a null or empty one must never count
    // as playing.
    ch.playing = ch.clip != nullptr && ch.clip->Frames() > 0;
    if (ch.clip) Record(channel, EventKind::Play, ch.clip);
}

void HeadlessAudio::PlayOneShot(int channel, AudioClipRef clip, float volumeScale) {
    if (!Valid(channel) || !clip) return;
    // Must come before the clip is moved into the list below.
    Record(channel, EventKind::OneShot, clip);
    if (clip->Frames() == 0) return;
    channels_[channel].oneShots.push_back({std::move(clip), std::clamp(volumeScale, 0.0f, 1.0f), 0.0});
}

void HeadlessAudio::Stop(int channel) {
    if (!Valid(channel)) return;
    Channel& ch = channels_[channel];
    ch.playing = false;
    ch.positionSeconds = 0.0;
    ch.oneShots.clear();
    Record(channel, EventKind::Stop, nullptr);
}

bool HeadlessAudio::IsPlaying(int channel) const { return Valid(channel) && channels_[channel].playing; }

void HeadlessAudio::SetVolume(int channel, float volume) {
    if (!Valid(channel)) return;
    // NaN passes through std::clamp unchanged, so it is turned into silence first.
    channels_[channel].volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

float HeadlessAudio::Volume(int channel) const { return Valid(channel) ? channels_[channel].volume : 0.0f; }

void HeadlessAudio::Update(double realSeconds) {
    // Written as a negated comparison so that NaN is refused too.
    if (paused_ || !(realSeconds > 0.0)) return;
    now_ += realSeconds;
    for (Channel& ch : channels_) {
        if (ch.playing) {
            const double length = ch.clip->Seconds();
            ch.positionSeconds += realSeconds;
            if (ch.positionSeconds >= length) {
                if (ch.loop) {
                    // Keeps the overshoot: a 2 s clip at 1.9 s stepped by 0.3 s goes on from 0.2
                    // s.
                    ch.positionSeconds = std::fmod(ch.positionSeconds, length);
                } else {
                    ch.playing = false;
                    ch.positionSeconds = 0.0;
                }
            }
        }
        for (OneShot& shot : ch.oneShots) shot.positionSeconds += realSeconds;
        std::erase_if(ch.oneShots, [](const OneShot& s) { return s.positionSeconds >= s.clip->Seconds(); });
    }
}

const HeadlessAudio::Channel& HeadlessAudio::State(int channel) const {
    static const Channel none;
    return Valid(channel) ? channels_[channel] : none;
}

bool HeadlessAudio::Audible(int channel) const {
    if (!Valid(channel) || paused_) return false;
    const Channel& ch = channels_[channel];
    return ch.volume > 0.0f && (ch.playing || !ch.oneShots.empty());
}

}  // namespace platform
