/*
 * Loads four desktop preferences from the settings store into cached fields and writes each change
 * back through one helper that skips writes which would change nothing. The constructor clamps the
 * volumes and stores the result, so a stored volume of 150 is replaced by 100 at the first load.
 * Setters update the cached field before the store, so a failed write is only logged and the new
 * value still applies for this run.
 */
#include "player/PlayerPreferences.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/KeyValueStore.h"

namespace {
constexpr const char* kMusicVolume = "MusicVolume";
constexpr const char* kEffectVolume = "EffectVolume";
constexpr const char* kPointerFollow = "PointerFollow";
constexpr const char* kPauseOnFocusLoss = "PauseOnFocusLoss";

int32_t Volume(int32_t value) { return std::clamp(value, 0, PlayerPreferences::kMaxVolume); }
}  // namespace

PlayerPreferences::PlayerPreferences(KeyValueStore& settings) : settings_(settings) {
    musicVolume_ = Volume(settings_.GetInt(kMusicVolume, kMaxVolume));
    effectVolume_ = Volume(settings_.GetInt(kEffectVolume, kMaxVolume));
    pointerFollow_ = settings_.GetInt(kPointerFollow, 0) != 0;
    pauseOnFocusLoss_ = settings_.GetInt(kPauseOnFocusLoss, 1) != 0;
    // Written once so the store shows every preference with its value.
    Store(kMusicVolume, musicVolume_);
    Store(kEffectVolume, effectVolume_);
    Store(kPointerFollow, pointerFollow_ ? 1 : 0);
    Store(kPauseOnFocusLoss, pauseOnFocusLoss_ ? 1 : 0);
}

void PlayerPreferences::Store(const char* key, int32_t value) {
    // An absent key must still be written, hence HasKey. The fallback of value + 1 can never equal
    // value, so a GetInt that falls back is not mistaken for a match.
    if (settings_.HasKey(key) && settings_.GetInt(key, value + 1) == value) return;
    if (!settings_.SetInt(key, value)) Log::Warning("[PlayerPreferences] could not store {0} = {1}", key, value);
}

void PlayerPreferences::SetMusicVolume(int32_t volume) {
    musicVolume_ = Volume(volume);
    Store(kMusicVolume, musicVolume_);
    if (volumeListener_) volumeListener_();
}

void PlayerPreferences::SetEffectVolume(int32_t volume) {
    effectVolume_ = Volume(volume);
    Store(kEffectVolume, effectVolume_);
    if (volumeListener_) volumeListener_();
}

void PlayerPreferences::SetPointerFollow(bool on) {
    pointerFollow_ = on;
    Store(kPointerFollow, on ? 1 : 0);
}

void PlayerPreferences::SetPauseOnFocusLoss(bool on) {
    pauseOnFocusLoss_ = on;
    Store(kPauseOnFocusLoss, on ? 1 : 0);
}
