/*
 * Hands both callbacks straight to AdsManager and adds no logic of its own.
 */
#include "screens/ScreenServices.h"

#include "services/AdsManager.h"

namespace screens {
void ShowRewardAds(std::function<void()> onReward, std::function<void()> onFail) {
    AdsManager::ShowRewardAds(std::move(onReward), std::move(onFail));
}
}  // namespace screens
