#include "screens/DetailUIManagers.h"

#include "base/Log.h"
#include "customization/OwnershipSource.h"
#include "screens/CoinUIManager.h"
#include "screens/ScreenUtil.h"

void PlaneDetailUIManager::Awake() { popup_.Bind(&screens::LoadScreen("PlaneDetail", &gameObject(), false)); }

void BulletDetailUIManager::Awake() { popup_.Bind(&screens::LoadScreen("BulletDetail", &gameObject(), false)); }

void OpenShowcasedItem(int32_t id) {
    // The same moments the coin counter opens the shop: no run, no continue offer, no popup in front.
    if (!CoinUIManager::CanOpenShop()) {
        Log::Notice("[DetailUIManagers] showcased item {0} not opened: a run or a popup is in front", id);
        return;
    }
    if (IsPlaneSkinId(id)) PlaneDetailUIManager::Instance()->Initialize(id, false);
    else BulletDetailUIManager::Instance()->Initialize(id, false);
}
