#pragma once
// The title screen, the hub between runs: best score with its crown, the selected plane, the play
// button and its start animation (the buttons slide off, the plane backs down and flies up into
// the play screen), the offline reward, the free-coin ad with its two-hour cool-down, the daily
// free skin badge and the limited gift, and the no-connection icon with its token retries.
#include <cstdint>

#include "base/Singleton.h"
#include "platform/Math.h"
#include "platform/Task.h"

class TitleUIManager : public Singleton<TitleUIManager> {
public:
    void Initialize();
    void HideTitleUI();
    void ShowCommonTitle(bool shown);
    void SetAdventureHighScore(int64_t nHighScore);
    void CheckOffLineReward();
    void CheckFreeCoin();
    void EffectSetUIPos();

    void OnClicked_PlayButton();
    void OnClicked_BoosterButton();
    // The promotion banner: reports the view and opens the promoted link.
    void OnClicked_CrossPromotion();
    void ClickFreeCoinBtn();
    void GetOffLineCoin();
    void GetOffLineCoinRatio();
    void OnClicked_LimitedGiftButton();
    void ClickCustomBtn();
    void ClickSettingBtn();
    void StartAdventureGame();
    void ShowCoinGetEffect(int64_t nAddCoin);
    void HideCoinGetEffect();

    bool IsShown() const;
    bool IsOfflinePopupShown() const;
    platform::GameObject* Root() const { return objTitleUI; }
    // The start animation (slide-out, back-off, fly-off) is running.
    bool IsStarting() const { return starting_; }

    int32_t nOffLineRewardCoin = 0;
    float fEffectUITime = 0;
    float fMoveFloat = 0;

    void Awake() override;

private:
    struct Moving {
        platform::GameObject* object = nullptr;
        platform::Vec2 start;
        platform::Vec2 end;
        int group = 0;  // -1: moved at once
        platform::Vec2 home;  // where the document places it: back there whenever the title opens
    };
    platform::Task SlideOut();
    platform::Task PlaneBackOff();
    platform::Task FlyOff();
    platform::Task GiftCountdown(double endUnixSeconds);
    platform::Task NetworkCheck();
    platform::Task ShowPromotionPicture();
    platform::Task CoinEffectFadeIn();
    platform::Task CoinEffectFadeOut();
    void StopTitleTasks();
    void SetCrownAlpha(float alpha);
    int64_t FreeCoinReward() const;

    platform::GameObject* objTitleUI = nullptr;
    platform::GameObject* objCommonTitleUI = nullptr;
    platform::GameObject* objCommonTitle = nullptr;
    platform::GameObject* objOfflineReWardPopUp = nullptr;
    platform::GameObject* objFreeCoin = nullptr;
    platform::GameObject* objFreeCoinTime = nullptr;
    platform::GameObject* objFreeCoinGet = nullptr;
    platform::GameObject* objTitlePlane = nullptr;
    platform::GameObject* objAdventureBtn = nullptr;
    platform::GameObject* objBoosterBtn = nullptr;
    platform::GameObject* objCustomBtn = nullptr;
    platform::GameObject* objSettingBtn = nullptr;
    platform::GameObject* objLangBtn = nullptr;
    platform::GameObject* objCrossPromotion = nullptr;
    platform::GameObject* objWifi = nullptr;
    platform::GameObject* objNewIcon = nullptr;
    platform::GameObject* objLimitedGift = nullptr;
    platform::GameObject* CoinGetEffect = nullptr;
    platform::GameObject* panelBlackUICoinGet = nullptr;
    platform::GameObject* objBlackUI = nullptr;
    platform::Vec2 vStartPos, vEndPos;
    platform::Vec2 planeHome_;
    Moving moving_[8];
    bool starting_ = false;
    bool freeCoinReady_ = false;
    float coinEffectAlpha_ = 0;
    platform::TaskHandle giftTask_, networkTask_, coinFadeTask_, promotionPictureTask_;
};
