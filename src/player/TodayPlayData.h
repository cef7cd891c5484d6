#pragma once
// Counts per calendar day of the device: runs started and ended, retries, and rewarded ads watched
// for ad-cost planes. Each count has its own key in the settings store. A new day starts as soon as
// the local date changes: every read and every increase checks the date first, so yesterday's
// count (and yesterday's ad limit) never applies today.
#include <cstdint>

class KeyValueStore;

class TodayPlayData {
public:
    explicit TodayPlayData(KeyValueStore& settings);

    // Loads the five keys; does not check the date.
    void Initialize();
    // Starts a new day when the local day of the year differs from nToday.
    void CheckDate();

    void IncreaseTodayPlayCount();
    void IncreaseGameOverCount();
    void IncreaseGameRetryCount();
    void IncreaseSkinRewardAdsCount();

    int32_t nToday();
    int32_t nTodayPlayCount();
    int32_t nAdvGameOverCount();
    int32_t nAdvGameRetryCount();
    int32_t nSkinRewardAdsCount();

    static constexpr const char* KeyToday = "Today";
    static constexpr const char* KeyTodayPlayCount = "TodayPlayCount";
    static constexpr const char* KeyAdvGameOverCount = "AdvGameOverCount";
    static constexpr const char* KeyAdvGameRetryCount = "AdvGameRetryCount";
    static constexpr const char* KeySkinRewardAdsCount = "SkinRewardAdsCount";

private:
    void Increase(int32_t& counter, const char* key);

    KeyValueStore& settings_;
    int32_t today_ = 0;
    int32_t todayPlayCount_ = 0;
    int32_t advGameOverCount_ = 0;
    int32_t advGameRetryCount_ = 0;
    int32_t skinRewardAdsCount_ = 0;
};
