#pragma once
// The player's desktop preferences, kept in the settings store next to "Sound" (which stays the master
// switch over both volumes):
//   "MusicVolume"      int 0..100, default 100: loudness of the music
//   "EffectVolume"     int 0..100, default 100: loudness of the sound effects
//   "PointerFollow"    0/1, default 0: the plane's x follows the pointer without a held button
//   "PauseOnFocusLoss" 0/1, default 1: a run pauses when the window loses focus
// Values are cached: read once when loaded, written at once on every change.
#include <cstdint>
#include <functional>

#include "base/Singleton.h"

class KeyValueStore;

class PlayerPreferences final : public RegisteredInstance<PlayerPreferences> {
public:
    static constexpr int32_t kMaxVolume = 100;

    explicit PlayerPreferences(KeyValueStore& settings);

    int32_t MusicVolume() const { return musicVolume_; }
    int32_t EffectVolume() const { return effectVolume_; }
    bool PointerFollow() const { return pointerFollow_; }
    bool PauseOnFocusLoss() const { return pauseOnFocusLoss_; }

    // Clamped to 0..100, stored at once, then told to the volume listener.
    void SetMusicVolume(int32_t volume);
    void SetEffectVolume(int32_t volume);
    void SetPointerFollow(bool on);
    void SetPauseOnFocusLoss(bool on);

    // Music and effect volumes as fractions 0..1 (the sound manager multiplies its own by them).
    float MusicScale() const { return static_cast<float>(musicVolume_) / kMaxVolume; }
    float EffectScale() const { return static_cast<float>(effectVolume_) / kMaxVolume; }
    // Runs after a volume changed (start-up installs the sound manager's).
    void SetVolumeListener(std::function<void()> listener) { volumeListener_ = std::move(listener); }

private:
    void Store(const char* key, int32_t value);

    KeyValueStore& settings_;
    int32_t musicVolume_ = kMaxVolume;
    int32_t effectVolume_ = kMaxVolume;
    bool pointerFollow_ = false;
    bool pauseOnFocusLoss_ = true;
    std::function<void()> volumeListener_;
};
