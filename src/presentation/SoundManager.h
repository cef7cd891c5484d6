#pragma once
// The one place through which the game plays music and sound effects.
//
// Three music channels (title, stage, fever) and twenty effect channels, one per kind of effect.
// Music changes by volume fades of fixed length; the stage channel plays the player's tracks one
// after another (the run asks for the next when it finds the channel silent). Effect clips are
// loaded by name on first use ("SFX/" + name) and kept; a name without a resource stays cached as
// "no clip" and plays silence.
//
// A scene component: attach it once to an object that survives scene changes (or construct one in
// a test and call Tick). Fades and delayed starts run on real time, so a paused game (time scale 0)
// still finishes its music fades. Main thread only.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/Singleton.h"
#include "platform/Audio.h"
#include "platform/Component.h"

class SoundManager : public platform::Component, public RegisteredInstance<SoundManager> {
public:
    using Clip = platform::AudioClipRef;

    enum eBGM { eBGM_Title = 0, eBGM_Stage = 1, eBGM_Fever = 2, eBGM_Size = 3 };
    enum eSFX {
        eSFX_Click = 0,
        eSFX_Coin = 1,
        eSFX_BulletShot = 2,
        eSFX_BlockHit = 3,
        eSFX_BlockDestroy = 4,
        eSFX_ItemGet = 5,
        eSFX_Fever = 6,
        eSFX_Crash = 7,
        eSFX_Continue = 8,
        eSFX_Result = 9,
        eSFX_ResultBest = 10,
        eSFX_PlaneGet = 11,
        eSFX_BulletGet = 12,
        eSFX_PlaneSet = 13,
        eSFX_BulletSet = 14,
        eSFX_StageStart = 15,
        eSFX_RewardCoin = 16,
        eSFX_BlockWarning = 17,
        eSFX_BoosterUnlock = 18,
        eSFX_BoosterUpgrade = 19,
        eSFX_Size = 20
    };
    enum eSoundOption { eSoundOption_None = 0, eSoundOption_FadeIn = 1, eSoundOption_FadeOut = 2 };

    // The resource paths of the channels' own clips.
    static constexpr const char* kTitleMusic = "BGM/title";
    static constexpr const char* kFeverMusic = "BGM/fever";
    static const char* DefaultSFXPath(eSFX channel);

    // One game-side channel over one platform audio channel: its clip, a start now or after a
    // delay, overlapping one-shots, and a volume that can be faded with a completion callback.
    class AudioChannel {
    public:
        AudioChannel() = default;
        void Bind(int platformChannel, bool loop, float volume);

        // Puts a clip on the channel (ending the old main clip; one-shots ring on).
        void SetClip(Clip clip);
        // Puts the clip at a resource path on the channel; it may still be rendering on the worker
        // thread, in which case a start waits for it (and counts as playing meanwhile).
        void SetClipPath(std::string_view path);
        const Clip& GetClip() const { return clip_; }

        // Starts the clip from its beginning after `delaySeconds` (0 = now), restarting it.
        void Play(float delaySeconds = 0.0f);
        void PlayOneShot(const Clip& clip);
        // Ends the main clip and the one-shots at once.
        void Stop();
        // A channel started with a delay, or waiting for its clip, counts as playing from the start.
        bool IsPlaying() const;

        float Volume() const { return volume_; }
        void SetVolume(float volume);  // also ends a fade in progress, without its callback
        // Writes the volume again, scaled by the player's volume of the channel's group.
        void ApplyVolume();
        // Linear from the current volume to `target` over `seconds`; `done` runs when it completes.
        // A new fade (or SetVolume) replaces this one and drops its callback.
        void FadeTo(float target, float seconds, std::function<void()> done = {});
        bool IsFading() const { return fading_; }

        void Update(float realSeconds);

    private:
        void StartNow();

        int channel_ = -1;
        bool loop_ = false;
        Clip clip_;
        std::string pendingPath_;   // clip still rendering
        bool startPending_ = false; // Play was asked, waiting for the delay or the clip
        float delayLeft_ = 0.0f;
        float volume_ = 1.0f;
        bool fading_ = false;
        float fadeFrom_ = 0.0f, fadeTo_ = 0.0f, fadeSeconds_ = 0.0f, fadeElapsed_ = 0.0f;
        std::function<void()> fadeDone_;
    };

    // Registers itself as the instance; the latest one constructed wins.
    SoundManager();
    ~SoundManager() override;

    // The registered manager; when none exists, one made on first use that lives to the end (tools
    // and tests without start-up; a launch makes its own before anything asks).
    static SoundManager* Instance();
    // Managers made so far in this process (one per launch).
    static int Created();

    // Start-up: the title music plays, the sound setting is applied and the effects and music
    // tracks start rendering on a worker thread (unless preloading is off: then each clip renders
    // when first needed, on the calling thread).
    void Initialize();
    // On by default. Headless runs that never output sound may turn it off to save the CPU.
    static void SetPreload(bool preload);
    // Queues every clip for the worker thread (when preloading is on). Start-up calls it before the
    // screens are made, so the title and the plane find their clips queued, not rendered on the spot.
    static void PreloadClips();

    void PlayBGM(eBGM channel, eSoundOption option, float fSeconds);
    void PlayBGM(eBGM channel, Clip clip, float fDelay, eSoundOption option, float fSeconds);
    void StopBGM(eBGM channel);
    void StopAllBGM();
    bool bIsBGMPlaying(eBGM channel) const;

    void PlaySFX(eSFX channel);
    void PlaySFXOneShot(eSFX channel, const Clip& clip);
    void PlaySFXOneShot(eSFX channel, std::string_view strPath);
    void PlaySoundOneShot(AudioChannel& audio, const Clip& clip);
    void PlaySound(AudioChannel& audio, eSoundOption option, float fSeconds);

    // The clip of an effect name, loaded from "SFX/" + name on the first request.
    Clip GetSFXAudioClip(std::string_view name);
    // A music track by its resource path ("BGM/" + the track's Sound), rendered once and kept.
    Clip LoadBGMClip(std::string_view path);

    // When a run ends or the plane revives during fever: the fever music fades out while the stage
    // music comes back (fever end does the same).
    void FadeOutFever(float fSeconds);

    // The player's music and effect volumes, 0..1 over every channel of the group, applied at once.
    static void SetGroupVolumes(float music, float effects);
    static float GroupScale(int platformChannel);

    // The player's sound setting: off pauses all audio output, on resumes it.
    void ApplySoundSetting(bool soundOn);

    // Once a frame, with the real-time step: delayed starts, fades, the output's clock.
    void Tick(float realSeconds);
    // The frame loop's call: Tick with the frame's real (unscaled) time.
    void Update() override;

    std::array<AudioChannel, eBGM_Size> BGM;
    std::array<AudioChannel, eSFX_Size> SFX;
    std::map<std::string, Clip, std::less<>> sfxAudioClip;

    // Platform channel numbers: music first, then the effects.
    static constexpr int BGMChannel(eBGM channel) { return static_cast<int>(channel); }
    static constexpr int SFXChannel(eSFX channel) { return eBGM_Size + static_cast<int>(channel); }
};
