/*
 * Plays music and effects by driving a fixed set of channel objects, each bound to one platform
 * audio channel. Play calls set state or start a clip; Tick then moves delays, waits for clips and
 * fades forward once a frame, so a delayed start or a fade goes nowhere without it. A clip set by
 * path is fetched from the shared clip library when the channel starts, so a channel can be set up
 * while its clip is still rendering. The volume sent to the platform is the channel's own volume
 * times the scale of its group, music or effects.
 */
#include "presentation/SoundManager.h"

#include <algorithm>
#include <memory>

#include "base/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#if __has_include("player/DataManager.h")
#include "player/DataManager.h"
#define SV_HAVE_DATA_MANAGER 1
#endif
#include "presentation/synth/ClipLibrary.h"

namespace {
// A local static is set up on first use, so managers built during static initialization still
// count correctly.
int& CreatedCount() {
    static int created = 0;
    return created;
}
bool& PreloadOn() {
    static bool preload = true;
    return preload;
}

// Indexed by eSFX, so the order must follow the enum: entry 5 is eSFX_ItemGet. A new channel needs
// its entry here too; a shorter list would leave a null pointer that the constructor passes to
// SetClipPath.
constexpr const char* kDefaultSFX[SoundManager::eSFX_Size] = {
    // Channels whose callers bring their own clip carry the first plane's and block's sounds.
    "SFX/click",          "SFX/coin",          "SFX/shot_propeller", "SFX/sfx_block_hit",
    "SFX/sfx_block_destroy", "SFX/sfx_item_power", "SFX/fever",       "SFX/crash",
    "SFX/continue",       "SFX/result",        "SFX/result_best",    "SFX/plane_get",
    "SFX/bullet_get",     "SFX/plane_set",     "SFX/bullet_set",     "SFX/start_propeller",
    "SFX/reward_coin",    "SFX/block_warning", "SFX/booster_unlock", "SFX/booster_upgrade",
};
}  // namespace

// eSFX_Size itself is out of range and gives an empty path.
const char* SoundManager::DefaultSFXPath(eSFX channel) {
    return channel >= 0 && channel < eSFX_Size ? kDefaultSFX[channel] : "";
}

// --- AudioChannel -------------------------------------------------------------------------------

namespace {
// The player's music and effect volumes (0..1), over every channel's own volume.
float g_musicScale = 1.0f;
float g_effectScale = 1.0f;
}  // namespace

// Relies on music channels being numbered first: 0 to 2 take the music scale, 3 and up the effect
// scale.
float SoundManager::GroupScale(int platformChannel) {
    return platformChannel < eBGM_Size ? g_musicScale : g_effectScale;
}

// Channels keep their own volume and fade; only the product is sent again. A channel at 0.5 under
// a music scale of 0.4 is output at 0.2.
void SoundManager::SetGroupVolumes(float music, float effects) {
    g_musicScale = std::clamp(music, 0.0f, 1.0f);
    g_effectScale = std::clamp(effects, 0.0f, 1.0f);
    SoundManager* manager = SoundManager::Instance();
    for (AudioChannel& ch : manager->BGM) ch.ApplyVolume();
    for (AudioChannel& ch : manager->SFX) ch.ApplyVolume();
}

// An unbound channel still has number -1 and is skipped.
void SoundManager::AudioChannel::ApplyVolume() {
    if (channel_ >= 0) platform::GetAudio().SetVolume(channel_, volume_ * GroupScale(channel_));
}


// The channel number must be stored before SetVolume, which sends the volume to that channel.
void SoundManager::AudioChannel::Bind(int platformChannel, bool loop, float volume) {
    channel_ = platformChannel;
    loop_ = loop;
    SetVolume(volume);
}

void SoundManager::AudioChannel::SetClip(Clip clip) {
    // A new clip ends the old one; one-shots on the channel ring on.
    platform::GetAudio().Play(channel_, nullptr, false);
    startPending_ = false;
    delayLeft_ = 0.0f;
    pendingPath_.clear();
    clip_ = std::move(clip);
}

// SetClip clears the pending path, so the new one is stored after it.
void SoundManager::AudioChannel::SetClipPath(std::string_view path) {
    SetClip(nullptr);
    pendingPath_ = std::string(path);
}

void SoundManager::AudioChannel::Play(float delaySeconds) {
    // The clip now sounding ends at once, even if the new start has to wait for a delay or a
    // render.
    platform::GetAudio().Play(channel_, nullptr, false);
    startPending_ = true;
    delayLeft_ = std::max(delaySeconds, 0.0f);
    if (delayLeft_ <= 0.0f) StartNow();
}

// Returning early leaves startPending_ set and the delay used up, so Update calls this again each
// frame until the clip is ready. Once loaded, the path is cleared and later starts reuse clip_. A
// path the library doesn't know isn't pending, so Load renders it right here.
void SoundManager::AudioChannel::StartNow() {
    if (!pendingPath_.empty()) {
        synth::ClipLibrary& library = synth::ClipLibrary::Shared();
        if (library.Pending(pendingPath_)) return;  // still rendering: Update tries again
        clip_ = library.Load(pendingPath_);
        pendingPath_.clear();
    }
    startPending_ = false;
    platform::Audio& audio = platform::GetAudio();
    audio.SetVolume(channel_, volume_ * GroupScale(channel_));
    audio.Play(channel_, clip_, loop_);
}

void SoundManager::AudioChannel::PlayOneShot(const Clip& clip) {
    if (clip) platform::GetAudio().PlayOneShot(channel_, clip);
}

// The clip, the volume and a running fade are left alone. After a fade-out the volume therefore
// stays at 0, and the next fade-in rises from there.
void SoundManager::AudioChannel::Stop() {
    startPending_ = false;
    delayLeft_ = 0.0f;
    platform::GetAudio().Stop(channel_);
}

bool SoundManager::AudioChannel::IsPlaying() const {
    return startPending_ || platform::GetAudio().IsPlaying(channel_);
}

void SoundManager::AudioChannel::SetVolume(float volume) {
    fading_ = false;
    fadeDone_ = nullptr;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    platform::GetAudio().SetVolume(channel_, volume_ * GroupScale(channel_));
}

void SoundManager::AudioChannel::FadeTo(float target, float seconds, std::function<void()> done) {
    // Written as a negation so that NaN also lands here, which keeps Update from dividing by zero
    // or NaN. The callback runs before FadeTo returns.
    if (!(seconds > 0.0f)) {
        SetVolume(target);
        if (done) done();
        return;
    }
    fading_ = true;
    fadeFrom_ = volume_;
    fadeTo_ = std::clamp(target, 0.0f, 1.0f);
    fadeSeconds_ = seconds;
    fadeElapsed_ = 0.0f;
    fadeDone_ = std::move(done);
}

void SoundManager::AudioChannel::Update(float realSeconds) {
    if (startPending_) {
        // A delay of 0.05 s with 0.02 s frames runs out on the third update, at about -0.01.
        if (delayLeft_ > 0.0f) delayLeft_ -= realSeconds;
        if (delayLeft_ <= 0.0f) StartNow();
    }
    if (fading_) {
        fadeElapsed_ += realSeconds;
        // Capped at 1 so a long frame can't overshoot the target. Fading from 0.2 to 1.0 over 2 s,
        // 0.5 s in gives x = 0.25 and a volume of 0.4.
        const float x = std::min(fadeElapsed_ / fadeSeconds_, 1.0f);
        volume_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * x;
        // Sent directly, because SetVolume would end the fade and drop its callback.
        platform::GetAudio().SetVolume(channel_, volume_ * GroupScale(channel_));
        if (x >= 1.0f) {
            fading_ = false;
            // The callback may start another fade on this channel; take it out first.
            std::function<void()> done = std::move(fadeDone_);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly.
            fadeDone_ = nullptr;
            if (done) done();
        }
    }
}

// --- SoundManager -------------------------------------------------------------------------------

SoundManager::SoundManager() {
    // The stage and fever channels start silent so that their first fade-in rises from nothing.
    BGM[eBGM_Title].Bind(BGMChannel(eBGM_Title), true, 1.0f);
    BGM[eBGM_Stage].Bind(BGMChannel(eBGM_Stage), false, 0.0f);
    BGM[eBGM_Fever].Bind(BGMChannel(eBGM_Fever), true, 0.0f);
    BGM[eBGM_Title].SetClipPath(kTitleMusic);
    BGM[eBGM_Fever].SetClipPath(kFeverMusic);
    for (int i = 0; i < eSFX_Size; ++i) {
        SFX[i].Bind(SFXChannel(static_cast<eSFX>(i)), false, 1.0f);
        SFX[i].SetClipPath(kDefaultSFX[i]);
    }
    ++CreatedCount();
}

int SoundManager::Created() { return CreatedCount(); }

SoundManager::~SoundManager() = default;

// The registered manager is looked up on each call, so one registered later replaces the fallback
// for callers that ask again.
SoundManager* SoundManager::Instance() {
    if (SoundManager* registered = RegisteredInstance<SoundManager>::Instance()) return registered;
    static std::unique_ptr<SoundManager> fallback;
    if (!fallback) fallback = std::make_unique<SoundManager>();
    return fallback.get();
}

void SoundManager::SetPreload(bool preload) { PreloadOn() = preload; }

void SoundManager::PreloadClips() {
    if (!PreloadOn()) return;
    // Title music first (the title waits for it), then every effect (so a run never renders
    // one mid-frame when a block first asks for its sound), then the tracks.
    synth::ClipLibrary& library = synth::ClipLibrary::Shared();
    library.Preload(kTitleMusic);
    for (const char* path : kDefaultSFX) library.Preload(path);
    // The folder may list effects already queued above; Preload ignores a path it already knows.
    for (const std::string& path : platform::Resources::ListFolder("SFX")) library.Preload(path);
    library.Preload(kFeverMusic);
    for (const std::string& path : platform::Resources::ListFolder("BGM")) library.Preload(path);
}

void SoundManager::Initialize() {
    PreloadClips();  // a no-op for clips start-up queued already

#ifdef SV_HAVE_DATA_MANAGER
    // Applied before the title music starts. Without a data manager the output's pause state is
    // left as it is.
    if (DataManager* data = DataManager::Instance()) ApplySoundSetting(data->GetSound());
#endif
    PlayBGM(eBGM_Title, eSoundOption_None, 0.0f);
}

void SoundManager::PlayBGM(eBGM channel, eSoundOption option, float fSeconds) {
    if (channel < 0 || channel >= eBGM_Size) return;
    AudioChannel& ch = BGM[channel];
    switch (option) {
        case eSoundOption_None:
            // Setting the volume first cancels a fade-out in progress, whose callback would
            // otherwise stop the music. A channel already playing carries on without a restart.
            ch.SetVolume(1.0f);
            if (!ch.IsPlaying()) ch.Play();
            break;
        case eSoundOption_FadeIn:
            if (!ch.IsPlaying()) ch.Play();
            // Rises from the current volume: music caught halfway through a fade-out climbs from
            // 0.5, and the pending stop is dropped along with the old fade.
            ch.FadeTo(1.0f, fSeconds);
            break;
        case eSoundOption_FadeOut:
            // The callback holds a reference to the channel that stores it, so the channels must
            // stay in place while a fade runs.
            ch.FadeTo(0.0f, fSeconds, [&ch] { ch.Stop(); });
            break;
    }
}

void SoundManager::PlayBGM(eBGM channel, Clip clip, float fDelay, eSoundOption option, float fSeconds) {
    if (channel < 0 || channel >= eBGM_Size) return;
    AudioChannel& ch = BGM[channel];
    switch (option) {
        case eSoundOption_None:
            // SetClip cancels any pending start, so it has to come before Play.
            ch.SetClip(std::move(clip));
            ch.SetVolume(1.0f);
            ch.Play(fDelay);
            break;
        case eSoundOption_FadeIn:
            ch.SetClip(std::move(clip));
            ch.Play(fDelay);
            ch.FadeTo(1.0f, fSeconds);
            break;
        case eSoundOption_FadeOut:
            // The clip and the delay are ignored; whatever is on the channel fades out.
            PlayBGM(channel, option, fSeconds);
            break;
    }
}

void SoundManager::StopBGM(eBGM channel) {
    if (channel >= 0 && channel < eBGM_Size) BGM[channel].Stop();
}

void SoundManager::StopAllBGM() {
    for (AudioChannel& ch : BGM) ch.Stop();
}

bool SoundManager::bIsBGMPlaying(eBGM channel) const {
    return channel >= 0 && channel < eBGM_Size && BGM[channel].IsPlaying();
}

void SoundManager::PlaySFX(eSFX channel) {
    // Restarts the channel's main clip, so quick repeats cut each other off; the one-shot calls
    // below overlap instead.
    if (channel >= 0 && channel < eSFX_Size) SFX[channel].Play();
}

void SoundManager::PlaySFXOneShot(eSFX channel, const Clip& clip) {
    if (channel >= 0 && channel < eSFX_Size) SFX[channel].PlayOneShot(clip);
}

void SoundManager::PlaySFXOneShot(eSFX channel, std::string_view strPath) {
    if (channel >= 0 && channel < eSFX_Size) SFX[channel].PlayOneShot(synth::ClipLibrary::Shared().Load(strPath));
}

void SoundManager::PlaySoundOneShot(AudioChannel& audio, const Clip& clip) { audio.PlayOneShot(clip); }

// Unlike PlayBGM, this restarts the clip even if the channel is already playing.
void SoundManager::PlaySound(AudioChannel& audio, eSoundOption option, float fSeconds) {
    switch (option) {
        case eSoundOption_None:
            audio.SetVolume(1.0f);
            audio.Play();
            break;
        case eSoundOption_FadeIn:
            audio.Play();
            audio.FadeTo(1.0f, fSeconds);
            break;
        case eSoundOption_FadeOut:
            audio.FadeTo(0.0f, fSeconds, [&audio] { audio.Stop(); });
            break;
    }
}

SoundManager::Clip SoundManager::GetSFXAudioClip(std::string_view name) {
    if (const auto it = sfxAudioClip.find(name); it != sfxAudioClip.end()) return it->second;
    std::string path = "SFX/";
    path += name;
    Clip clip = synth::ClipLibrary::Shared().Load(path);
    // A null clip is stored as well, so a missing effect is looked up and logged once.
    sfxAudioClip.emplace(std::string(name), clip);
    Log::Notice("SFX Loaded : {0}", name);
    return clip;
}

SoundManager::Clip SoundManager::LoadBGMClip(std::string_view path) { return synth::ClipLibrary::Shared().Load(path); }

void SoundManager::FadeOutFever(float fSeconds) { PlayBGM(eBGM_Fever, eSoundOption_FadeOut, fSeconds); }

void SoundManager::ApplySoundSetting(bool soundOn) { platform::GetAudio().SetPaused(!soundOn); }

void SoundManager::Update() { Tick(platform::Time::unscaledDeltaTime()); }

void SoundManager::Tick(float realSeconds) {
    platform::GetAudio().Update(realSeconds);
    for (AudioChannel& ch : BGM) ch.Update(realSeconds);
    // Effects need the tick too: one asked for while its clip was rendering is started from here.
    for (AudioChannel& ch : SFX) ch.Update(realSeconds);
}
