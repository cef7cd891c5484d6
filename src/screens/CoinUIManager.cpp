/*
 * Keeps two amounts apart, the one on show and the target, so that a change of coins is seen
 * counting up or down. SetUserCoin stores only the target; Update then closes the gap a step per
 * frame and rewrites the label. Initialize skips the count by setting both to the stored amount. A
 * press passes CanOpenShop before the openShopCoinPage callback runs.
 */
#include "screens/CoinUIManager.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Log.h"
#include "gameplay/GamePlayManager.h"
#include "player/UserDataManager.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"

CoinUIManager::CoinUIManager() = default;
CoinUIManager::~CoinUIManager() = default;

void CoinUIManager::Bind(platform::GameObject* root) {
    objCoinUI = root;
    uiCoin = screens::LabelAt(root, "Amount");
    screens::OnClick(root, "", [this] { ClickCoinBtn(); });
}

void CoinUIManager::Initialize() {
    const UserDataManager* userData = UserDataManager::Instance();
    const int64_t coins = userData ? userData->GetUserData().CoinAmount : 0;
    lastUpdatedCoinAmount = coinAmount = coins;
    isShown = true;
    initialized = true;
    screens::Show(objCoinUI, true);
    ShowAmount();
    Log::Notice("[CoinUIManager] Initialize {0:n0}", coins);
}

void CoinUIManager::Hide() {
    isShown = false;
    screens::Show(objCoinUI, false);
}

void CoinUIManager::SetUserCoin(int64_t nCoin) {
    coinAmount = nCoin;
    Log::Notice("[CoinUIManager] SetUserCoin {0}", nCoin);
}

void CoinUIManager::ClickCoinBtn() {
    Log::Notice("[CoinUIManager] ClickCoinBtn");
    if (!CanOpenShop()) return;
    if (openShopCoinPage) openShopCoinPage();
}

bool CoinUIManager::CanOpenShop() {
    // No run manager yet counts as no run.
    const GamePlayManager* run = GamePlayManager::Existing();
    if (run && run->bIsPlaying()) return false;
    const UIManager* ui = UIManager::Instance();
    if (ui->AnyPopupOpen()) return false;
    switch (ui->ScreenState()) {
        case UIManager::eUIState_Playing:
        case UIManager::eUIState_Pause:
        case UIManager::eUIState_Continue: return false;
        default: return true;
    }
}

// From 0 to 1250 the steps are 1000, 100 twice, 10 four times, 5, then 1 five times: a gap of
// exactly 10 already takes 5, and one of 5 takes 1.
int64_t CoinUIManager::StepFor(int64_t difference) {
    const float d = std::fabs(static_cast<float>(difference));
    if (d > 1000000.0f) return 1000000;
    if (d > 100000.0f) return 100000;
    if (d > 10000.0f) return 10000;
    if (d > 1000.0f) return 1000;
    if (d > 100.0f) return 100;
    if (d > 10.0f) return 10;
    if (d > 5.0f) return 5;
    return 1;
}

void CoinUIManager::Update() {
    // Targets set before Initialize are only stored. isShown is not checked, so a hidden counter
    // keeps counting.
    if (!initialized || lastUpdatedCoinAmount == coinAmount) return;
    const int64_t step = StepFor(coinAmount - lastUpdatedCoinAmount);
    if (coinAmount > lastUpdatedCoinAmount) lastUpdatedCoinAmount = std::min(lastUpdatedCoinAmount + step, coinAmount);
    else lastUpdatedCoinAmount = std::max(lastUpdatedCoinAmount - step, coinAmount);
    ShowAmount();
}

void CoinUIManager::ShowAmount() {
    if (uiCoin) uiCoin->text = Format("{0:n0}", lastUpdatedCoinAmount);
}
