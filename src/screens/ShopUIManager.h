#pragma once
// The shop (scene document "Shop"), opened by the coin counter between runs: free coins for a watched
// ad, on the same two-hour cool-down as the title's free-coin button (both read and write the one next
// reward time of the user record), and the coin-reward effect. The back button returns to the title.
//
// The back key works while the reward effect runs; when the effect ends the shop is opened again only
// if it is still in front, so leaving during the effect stays left.
#include <cstdint>

#include "base/Singleton.h"
#include "platform/Task.h"

class ShopUIManager : public Singleton<ShopUIManager> {
public:
    enum eShopPage : int32_t { eShopPage_Coin = 0 };

    void Initialize(eShopPage Page);
    void ClickFreeCoinBtn();
    void ClickBackBtn();
    void CheckFreeCoin();
    void SetShopPage(eShopPage ePage);
    void ShowCoinGetEffect(int64_t nAddCoin);
    void HideCoinGetEffect();
    void HideRoot();

    bool IsShown() const;
    bool IsCoinEffectShown() const;
    bool FreeCoinReady() const { return freeCoinReady_; }
    // Coins one free-coin ad gives (the ad-reward booster included).
    static int64_t FreeCoinReward();
    platform::GameObject* Root() const { return objShopUI; }

    eShopPage eNowPage = eShopPage_Coin;

    void Awake() override;
    void Update() override;

private:
    platform::Task CoinEffectFadeIn();
    platform::Task CoinEffectFadeOut();
    void SetEffectAlpha(float alpha);

    platform::GameObject* objShopUI = nullptr;
    platform::GameObject* objBlckBG = nullptr;
    platform::GameObject* panelBlackUICoinGet = nullptr;
    platform::GameObject* CoinGetEffect = nullptr;
    platform::GameObject* BtnFeeCoin = nullptr;
    platform::GameObject* objFreeCoinTime = nullptr;
    platform::GameObject* objFreeCoinGet = nullptr;
    platform::GameObject* panelShopScroll = nullptr;
    bool freeCoinReady_ = false;
    int64_t shownSeconds_ = -1;  // the countdown on show, whole seconds; -1: redraw
    float effectAlpha_ = 0;
    platform::TaskHandle fadeTask_;
};
