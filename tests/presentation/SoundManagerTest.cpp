/*
 * Drives a SoundManager against a headless audio device and checks what reaches its channels:
 * which clip plays, how loud, from what position and for how long. The fixture writes small
 * recipes to a temporary resources folder, installs the device and moves time by hand in ticks of
 * a sixtieth of a second, so fades and delays come out the same on a slow machine. A test requests
 * music or effects, runs some frames and reads the channel state back. The clip library and the
 * installed device are process-wide, so the fixture clears the one and puts the other back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/Log.h"
#include "common/TempResources.h"
#include "platform/headless/HeadlessAudio.h"
#include "presentation/SoundManager.h"
#include "presentation/synth/ClipLibrary.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Tiny real recipes in a temporary resources folder: a loop of `bars` bars at 120 bpm (2 s a bar).
std::string Song(int bars) {
    std::string pattern;
    // One round is 16 steps of 0.125 s: C4 held for 0.5 s, 0.5 s of rest, then the same with E4.
    // The parser rejects a track whose steps do not fill the declared bars, so the pattern and the
    // bars line must grow together.
    for (int i = 0; i < bars; ++i) pattern += "C4 - - - . . . . E4 - - - . . . . ";
    return "bars " + std::to_string(bars) + "\nloop\ninstrument a\n  wave triangle\n  env 0.01 0.1 0.7 0.1\n"
           "pattern p\n  " + pattern + "\ntrack a p\n";
}
// With sustain 0 the note dies within its 0.1 s decay: two blips started 0.05 s apart overlap, and
// both are over a third of a second later.
const char* kBlip = "instrument a\n  wave sine\n  env 0.001 0.1 0 0\nhit a C5 0 0.05\n";

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("BGM/title.sfx", Song(2));
        Write("BGM/fever.sfx", Song(2));
        Write("BGM/track_a.sfx", Song(1));
        Write("SFX/coin.sfx", kBlip);
        Write("SFX/fever.sfx", kBlip);
        Write("SFX/sfx_block_hit.sfx", kBlip);
        Write("SFX/broken.sfx", "instrument a\n  wave kazoo\n");
        // The library is shared by the process, so a clip left by an earlier test under the same
        // path could otherwise stand in for the recipe just written.
        synth::ClipLibrary::Shared().Clear();
        auto audio = std::make_unique<platform::HeadlessAudio>();
        // Borrowed before ownership moves to the platform; valid until TearDown puts the previous
        // device back.
        audio_ = audio.get();
        previousAudio_ = platform::SetAudio(std::move(audio));
        sound_ = std::make_unique<SoundManager>();
        DebugTool::SetCapture([this](LogSeverity severity, std::string_view text) {
            log_.push_back(std::string(LogSeverityName(severity)) + " " + std::string(text));
        });
    }
    // The order matters. The log capture holds a pointer to this fixture, so it goes first; the
    // manager is destroyed while its device is still installed; the previous device returns last,
    // and that ends the life of the one audio_ points to.
    void TearDown() override {
        DebugTool::SetCapture({});
        sound_.reset();
        synth::ClipLibrary::Shared().Clear();
        platform::SetAudio(std::move(previousAudio_));
    }
    void Write(const std::string& path, const std::string& text) { resources_.Write(path, text); }
    void Run(float seconds) {
        // The small slack absorbs float rounding in the running sum. Run(0.5f) is meant to be 30
        // ticks; a sum landing just under 0.5 would otherwise add a 31st.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) sound_->Tick(kFrame);
    }
    // The music channels as the platform sees them.
    const platform::HeadlessAudio::Channel& Music(SoundManager::eBGM c) const {
        return audio_->State(SoundManager::BGMChannel(c));
    }
    const platform::HeadlessAudio::Channel& Effect(SoundManager::eSFX c) const {
        return audio_->State(SoundManager::SFXChannel(c));
    }
    // Starts the stage channel on a track, as a run's first track after the title does.
    void StartStageFromTitle() {
        // The title need not be playing: the fever tests come through here without having started
        // it.
        sound_->PlayBGM(SoundManager::eBGM_Title, SoundManager::eSoundOption_FadeOut, 0.5f);
        sound_->PlayBGM(SoundManager::eBGM_Stage, sound_->LoadBGMClip("BGM/track_a"), 0.0f,
                        SoundManager::eSoundOption_FadeIn, 0.5f);
    }

    ScopedResources resources_;
    std::unique_ptr<platform::Audio> previousAudio_;
    platform::HeadlessAudio* audio_ = nullptr;
    std::unique_ptr<SoundManager> sound_;
    std::vector<std::string> log_;
};

}  // namespace

TEST_F(SoundManagerTest, StartUpPlaysTheTitleLoopOnceItIsRendered) {
    EXPECT_EQ(sound_.get(), SoundManager::Instance());
    sound_->Initialize();
    // Rendering on the worker thread: the channel counts as playing from the start.
    EXPECT_TRUE(sound_->bIsBGMPlaying(SoundManager::eBGM_Title));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The render happens in real time on another thread, so simulated frames alone cannot wait for
    // it. Each pass ticks the manager to let it pick up the finished clip, then sleeps; the
    // deadline turns a lost render into a failure instead of a hang.
    while (!Music(SoundManager::eBGM_Title).playing && std::chrono::steady_clock::now() < giveUp) {
        sound_->Tick(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(Music(SoundManager::eBGM_Title).playing);
    EXPECT_EQ("BGM/title", Music(SoundManager::eBGM_Title).clip->name);
    EXPECT_TRUE(Music(SoundManager::eBGM_Title).loop);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Title).volume);
    Run(5.0f);  // past the 4 s clip: it loops
    EXPECT_TRUE(Music(SoundManager::eBGM_Title).playing);
}

TEST_F(SoundManagerTest, ARunFromTheTitleCrossFades) {
    sound_->PlayBGM(SoundManager::eBGM_Title, SoundManager::eSoundOption_None, 0);
    Run(1.0f);
    StartStageFromTitle();
    EXPECT_TRUE(Music(SoundManager::eBGM_Stage).playing);  // no delay
    // 15 ticks of a 30-tick fade put both channels halfway, at 0.5. One tick moves the volume by
    // about 0.033, so the 0.05 tolerance allows a frame of difference.
    Run(0.25f);
    EXPECT_NEAR(0.5f, Music(SoundManager::eBGM_Title).volume, 0.05f);
    EXPECT_NEAR(0.5f, Music(SoundManager::eBGM_Stage).volume, 0.05f);  // rises from silence
    Run(0.3f);
    EXPECT_FALSE(Music(SoundManager::eBGM_Title).playing);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Stage).volume);
    EXPECT_FALSE(sound_->bIsBGMPlaying(SoundManager::eBGM_Title));
}

// The two runs stop at 2.9 s and 3.1 s, on either side of the delay. The track's recipe itself
// says loop, yet the channel falls silent after 2 s, so playing once is decided by the stage
// channel and not by the clip.
TEST_F(SoundManagerTest, ARunWithTheTitleSilentWaitsThreeSecondsAtFullVolume) {
    sound_->PlayBGM(SoundManager::eBGM_Stage, sound_->LoadBGMClip("BGM/track_a"), 3.0f,
                    SoundManager::eSoundOption_None, 0);
    EXPECT_TRUE(sound_->bIsBGMPlaying(SoundManager::eBGM_Stage));  // counts from the request
    Run(2.9f);
    EXPECT_FALSE(Music(SoundManager::eBGM_Stage).playing);
    Run(0.2f);
    EXPECT_TRUE(Music(SoundManager::eBGM_Stage).playing);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Stage).volume);
    // A stage track plays once (the run then asks for the next): 2 s later the channel is silent.
    Run(2.1f);
    EXPECT_FALSE(sound_->bIsBGMPlaying(SoundManager::eBGM_Stage));
}

// The fade-out ends 1.5 s into a 2 s track, so it is the fade that stops the stage channel and not
// the end of the clip. The later fade-in names no clip and relies on the channel still holding its
// track. Each half-second run is exactly 30 ticks, so a fade has to finish on its last tick to
// give the exact volumes.
TEST_F(SoundManagerTest, FeverSwapsTheMusicAndBack) {
    StartStageFromTitle();
    Run(1.0f);
    // Fever begins.
    sound_->PlaySFX(SoundManager::eSFX_Fever);
    sound_->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeOut, 0.5f);
    sound_->PlayBGM(SoundManager::eBGM_Fever, SoundManager::eSoundOption_FadeIn, 0.5f);
    EXPECT_EQ("SFX/fever", Effect(SoundManager::eSFX_Fever).clip->name);
    Run(0.5f);
    EXPECT_FALSE(Music(SoundManager::eBGM_Stage).playing);
    EXPECT_FLOAT_EQ(0.0f, Music(SoundManager::eBGM_Stage).volume);
    EXPECT_TRUE(Music(SoundManager::eBGM_Fever).playing);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Fever).volume);
    // Fever ends: the stage track comes back from silence.
    sound_->PlayBGM(SoundManager::eBGM_Fever, SoundManager::eSoundOption_FadeOut, 0.5f);
    sound_->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeIn, 0.5f);
    Run(0.5f);
    EXPECT_FALSE(Music(SoundManager::eBGM_Fever).playing);
    EXPECT_TRUE(Music(SoundManager::eBGM_Stage).playing);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Stage).volume);
}

// The abandoned fade-out would have stopped the stage channel 0.3 s into the last run. The stage
// track has had at most 1.5 s of its 2 s by the end, so a silent channel here would mean the old
// stop still fired.
TEST_F(SoundManagerTest, AFadeInReplacesAFadeOutAndItsStop) {
    StartStageFromTitle();
    Run(0.3f);
    // Fever starts and is over again within the half second (a run ends in the middle of the fade).
    sound_->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeOut, 0.5f);
    sound_->PlayBGM(SoundManager::eBGM_Fever, SoundManager::eSoundOption_FadeIn, 0.5f);
    Run(0.2f);
    sound_->FadeOutFever(0.5f);
    sound_->PlayBGM(SoundManager::eBGM_Stage, SoundManager::eSoundOption_FadeIn, 0.5f);
    Run(1.0f);
    EXPECT_TRUE(Music(SoundManager::eBGM_Stage).playing);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Stage).volume);
    EXPECT_FALSE(Music(SoundManager::eBGM_Fever).playing);
    EXPECT_FLOAT_EQ(0.0f, Music(SoundManager::eBGM_Fever).volume);
}

TEST_F(SoundManagerTest, EffectClipsAreLoadedOnceEvenWhenMissing) {
    const SoundManager::Clip coin = sound_->GetSFXAudioClip("coin");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin, sound_->GetSFXAudioClip("coin"));
    EXPECT_FALSE(sound_->GetSFXAudioClip("no_such_sound"));
    // The file appears later: the name stays cached as missing.
    Write("SFX/no_such_sound.sfx", kBlip);
    EXPECT_FALSE(sound_->GetSFXAudioClip("no_such_sound"));
    // A broken recipe is a missing clip too, reported once with its file and line.
    EXPECT_FALSE(sound_->GetSFXAudioClip("broken"));
    EXPECT_FALSE(sound_->GetSFXAudioClip("broken"));
    int loadedCoin = 0, loadedMissing = 0, broken = 0;
    // The load message is written for a missing clip too, so counting lines shows how often the
    // file was really looked for.
    for (const std::string& line : log_) {
        loadedCoin += line.find("SFX Loaded : coin") != std::string::npos;
        loadedMissing += line.find("SFX Loaded : no_such_sound") != std::string::npos;
        broken += line.find("broken.sfx:2: unknown wave \"kazoo\"") != std::string::npos;
    }
    EXPECT_EQ(1, loadedCoin);
    EXPECT_EQ(1, loadedMissing);
    EXPECT_EQ(1, broken);
    // One entry each for coin, no_such_sound and broken: failures take a place in the cache like
    // successes.
    EXPECT_EQ(3u, sound_->sfxAudioClip.size());
}

TEST_F(SoundManagerTest, OneShotsOverlapAndChannelSoundsRestart) {
    const SoundManager::Clip hit = sound_->GetSFXAudioClip("sfx_block_hit");
    sound_->PlaySFXOneShot(SoundManager::eSFX_BlockHit, hit);
    Run(0.05f);
    sound_->PlaySFXOneShot(SoundManager::eSFX_BlockHit, hit);
    EXPECT_EQ(2u, Effect(SoundManager::eSFX_BlockHit).oneShots.size());
    Run(0.3f);
    EXPECT_TRUE(Effect(SoundManager::eSFX_BlockHit).oneShots.empty());
    // A missing clip plays nothing.
    sound_->PlaySFXOneShot(SoundManager::eSFX_BlockHit, sound_->GetSFXAudioClip("nothing"));
    sound_->PlaySFXOneShot(SoundManager::eSFX_ItemGet, std::string_view("SFX/nothing_either"));
    EXPECT_TRUE(Effect(SoundManager::eSFX_BlockHit).oneShots.empty());
    EXPECT_TRUE(Effect(SoundManager::eSFX_ItemGet).oneShots.empty());

    // The channel's own clip restarts; one-shots on the channel ring on.
    sound_->PlaySFXOneShot(SoundManager::eSFX_Coin, hit);
    sound_->PlaySFX(SoundManager::eSFX_Coin);
    Run(0.05f);
    sound_->PlaySFX(SoundManager::eSFX_Coin);
    EXPECT_EQ(1u, Effect(SoundManager::eSFX_Coin).oneShots.size());
    EXPECT_TRUE(Effect(SoundManager::eSFX_Coin).playing);
    EXPECT_NEAR(0.0, Effect(SoundManager::eSFX_Coin).positionSeconds, 1e-9);  // restarted
    // The one-shot on the same channel must not be recorded as a Play event, which leaves the two
    // PlaySFX calls.
    int plays = 0;
    for (const auto& e : audio_->History()) {
        plays += e.channel == SoundManager::SFXChannel(SoundManager::eSFX_Coin) &&
                 e.kind == platform::HeadlessAudio::EventKind::Play;
    }
    EXPECT_EQ(2, plays);
}

TEST_F(SoundManagerTest, SoundOffPausesEverythingAndKeepsPositions) {
    sound_->PlayBGM(SoundManager::eBGM_Stage, sound_->LoadBGMClip("BGM/track_a"), 0.0f,
                    SoundManager::eSoundOption_None, 0);
    Run(1.0f);
    sound_->ApplySoundSetting(false);
    EXPECT_TRUE(audio_->Paused());
    Run(5.0f);  // longer than the 2 s track: paused, so it has not ended
    EXPECT_TRUE(sound_->bIsBGMPlaying(SoundManager::eBGM_Stage));
    EXPECT_FALSE(audio_->Audible(SoundManager::BGMChannel(SoundManager::eBGM_Stage)));
    sound_->ApplySoundSetting(true);
    // The position may differ by 0.02 s, little more than one frame; the 1.1 s that follow then
    // carry the track past its 2 s end.
    EXPECT_NEAR(1.0, Music(SoundManager::eBGM_Stage).positionSeconds, 0.02);
    Run(1.1f);
    EXPECT_FALSE(sound_->bIsBGMPlaying(SoundManager::eBGM_Stage));
}

// Two preloads and two loads of one path must share a single render, whether a request arrives
// during the render or after it.
TEST_F(SoundManagerTest, APreloadedTrackRendersOnceAndLoadWaitsForIt) {
    synth::ClipLibrary& library = synth::ClipLibrary::Shared();
    library.Preload("BGM/title");
    library.Preload("BGM/title");
    const SoundManager::Clip clip = sound_->LoadBGMClip("BGM/title");  // waits for the worker
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip, sound_->LoadBGMClip("BGM/title"));
    EXPECT_EQ(1, library.RenderCount());
    EXPECT_FALSE(library.Pending("BGM/title"));
}

// The stop comes while the fever channel is still at the start of its fade-in. The stage volume is
// read without a tick in between, so full volume has to be set by the call itself.
TEST_F(SoundManagerTest, StopAllBeforeAPreviewAtFullVolume) {
    sound_->PlayBGM(SoundManager::eBGM_Title, SoundManager::eSoundOption_None, 0);
    Run(0.1f);
    sound_->PlayBGM(SoundManager::eBGM_Fever, SoundManager::eSoundOption_FadeIn, 0.5f);
    sound_->StopAllBGM();
    for (int c = 0; c < SoundManager::eBGM_Size; ++c) {
        EXPECT_FALSE(sound_->bIsBGMPlaying(static_cast<SoundManager::eBGM>(c)));
    }
    sound_->PlayBGM(SoundManager::eBGM_Stage, sound_->LoadBGMClip("BGM/track_a"), 0.0f,
                    SoundManager::eSoundOption_None, 0);
    EXPECT_TRUE(Music(SoundManager::eBGM_Stage).playing);
    EXPECT_FLOAT_EQ(1.0f, Music(SoundManager::eBGM_Stage).volume);
}
