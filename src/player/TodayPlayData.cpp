/*
 * Holds the daily counters in memory and in the settings store, and zeroes both when the local day
 * changes. Initialize has to run before any getter or increase: until then today_ is 0, and the
 * date check they begin with could take the stored counts for another day's and zero them.
 */
#include "player/TodayPlayData.h"

#include "base/CalendarClock.h"
#include "base/Log.h"
#include "base/Saturating.h"
#include "platform/KeyValueStore.h"

TodayPlayData::TodayPlayData(KeyValueStore& settings) : settings_(settings) {}

void TodayPlayData::Initialize() {
    today_ = settings_.GetInt(KeyToday, 0);
    todayPlayCount_ = settings_.GetInt(KeyTodayPlayCount, 0);
    advGameOverCount_ = settings_.GetInt(KeyAdvGameOverCount, 0);
    advGameRetryCount_ = settings_.GetInt(KeyAdvGameRetryCount, 0);
    skinRewardAdsCount_ = settings_.GetInt(KeySkinRewardAdsCount, 0);
}

void TodayPlayData::CheckDate() {
    const int32_t day = CalendarClock::LocalDayOfYear();
    // Any difference counts, not only a later day: day 365 followed by day 1 starts a new day, and
    // so does a clock set back.
    if (day == today_) return;
    Log::Notice("[TodayPlayData] new day {0} (was {1})", day, today_);
    today_ = day;
    todayPlayCount_ = advGameOverCount_ = advGameRetryCount_ = skinRewardAdsCount_ = 0;
    // The day and its zeroed counts change together or not at all.
    KeyValueStore::Transaction transaction(settings_);
    settings_.SetInt(KeyToday, today_);
    settings_.SetInt(KeyTodayPlayCount, 0);
    settings_.SetInt(KeyAdvGameOverCount, 0);
    settings_.SetInt(KeyAdvGameRetryCount, 0);
    settings_.SetInt(KeySkinRewardAdsCount, 0);
    transaction.Commit();
}

void TodayPlayData::Increase(int32_t& counter, const char* key) {
    // Checked before counting: after 7 plays yesterday, the first play today stores 1, not 8.
    CheckDate();
    // The reference is to the cached member, so cache and store get the same value. At the int32_t
    // maximum the count stays there instead of wrapping.
    counter = SaturatingAdd(counter, 1);
    settings_.SetInt(key, counter);
}

void TodayPlayData::IncreaseTodayPlayCount() { Increase(todayPlayCount_, KeyTodayPlayCount); }
void TodayPlayData::IncreaseGameOverCount() { Increase(advGameOverCount_, KeyAdvGameOverCount); }
void TodayPlayData::IncreaseGameRetryCount() { Increase(advGameRetryCount_, KeyAdvGameRetryCount); }
void TodayPlayData::IncreaseSkinRewardAdsCount() { Increase(skinRewardAdsCount_, KeySkinRewardAdsCount); }

int32_t TodayPlayData::nToday() {
    CheckDate();
    return today_;
}
int32_t TodayPlayData::nTodayPlayCount() {
    CheckDate();
    return todayPlayCount_;
}
int32_t TodayPlayData::nAdvGameOverCount() {
    CheckDate();
    return advGameOverCount_;
}
int32_t TodayPlayData::nAdvGameRetryCount() {
    CheckDate();
    return advGameRetryCount_;
}
int32_t TodayPlayData::nSkinRewardAdsCount() {
    CheckDate();
    return skinRewardAdsCount_;
}
