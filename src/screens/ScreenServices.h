#pragma once
// The one door from the screens to the rewarded ads, so every caller handles "watched", "closed
// early" (neither callback) and "none ready" (onFail) the same way.
#include <functional>

namespace screens {
void ShowRewardAds(std::function<void()> onReward, std::function<void()> onFail);
}
