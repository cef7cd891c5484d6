/*
 * Runs the shop screen, where a watched ad pays out free coins. While the shop is shown, Update
 * polls the cool-down and CheckFreeCoin switches the button between ready and countdown. A click
 * goes to ShowRewardAds, whose success callback adds the coins and starts the effect: fade in, a
 * timed hold, fade out, then Initialize draws the shop again. The two fades share fadeTask_ and
 * effectAlpha_, so a running one is stopped before another starts.
 */
#include "screens/ShopUIManager.h"

#include <algorithm>
#include <chrono>

#include "base/Format.h"
#include "base/Log.h"
#include "gameplay/BoosterManager.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "player/TimeManager.h"
#include "player/UserDataManager.h"
#include "presentation/SoundManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/CustomUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ScreenServices.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AchievementManager.h"
#include "services/AnalyticsManager.h"

namespace {
// The reward before any booster bonus; see FreeCoinReward.
constexpr int32_t kAdRewardCoin = 100;
// How long the effect stays at full strength, counted from the end of the fade-in to the start of
// the fade-out.
constexpr double kEffectHoldSeconds = 2.0;
}  // namespace

void ShopUIManager::Awake() {
    objShopUI = &screens::LoadScreen("Shop", &gameObject(), false);
    platform::GameObject* r = objShopUI;
    objBlckBG = screens::Child(r, "Black");
    panelBlackUICoinGet = screens::Child(r, "CoinGetBlack");
    CoinGetEffect = screens::Child(r, "CoinGetEffect");
    panelShopScroll = screens::Child(r, "Scroll");
    BtnFeeCoin = screens::Child(r, "Scroll/Content/CoinPage/Board/FreeCoinButton");
    // Time and Get are the two faces of the button, and CheckFreeCoin shows one of them at a time.
    objFreeCoinTime = screens::Child(BtnFeeCoin, "Time");
    objFreeCoinGet = screens::Child(BtnFeeCoin, "Get");
    screens::OnClick(r, "BackButton", [this] { ClickBackBtn(); });
    screens::OnClick(r, "Scroll/Content/CoinPage/Board/FreeCoinButton", [this] { ClickFreeCoinBtn(); });
    // Gives the coin counter its way into the shop. The hook is set only if the counter already
    // exists when this runs.
    if (CoinUIManager* coin = CoinUIManager::Instance())
        coin->openShopCoinPage = [] { ShopUIManager::Instance()->Initialize(eShopPage_Coin); };
}

bool ShopUIManager::IsShown() const { return screens::IsShown(objShopUI); }
// The dark panel comes up first and both objects are hidden together at the end, so testing either
// one covers the effect from its first frame to its last.
bool ShopUIManager::IsCoinEffectShown() const { return screens::IsShown(panelBlackUICoinGet) || screens::IsShown(CoinGetEffect); }

void ShopUIManager::HideRoot() { screens::Show(objShopUI, false); }

// The bonus is a ratio added to 1: 0.25 gives 1.25 * 100 = 125 coins. The cast drops any fraction.
// With no booster manager, or one not yet initialized, the bonus is 0 and the reward 100.
int64_t ShopUIManager::FreeCoinReward() {
    const BoosterManager* boosters = BoosterManager::Instance();
    const float bonus = boosters && boosters->IsInitialized() ? boosters->GetBoosterValue(BoosterEffectType::AdRewardCoinBonusRatio) : 0.0f;
    return static_cast<int64_t>((1.0f + bonus) * static_cast<float>(kAdRewardCoin));
}

// Runs when the shop is opened and again after each reward effect, so it must stay repeatable: it
// sets the full state and does not build on what was shown before.
void ShopUIManager::Initialize(eShopPage Page) {
    UIManager::Instance()->SetNowState(UIManager::eUIState_Shop);
    eNowPage = Page;
    LoadingUIManager::Instance()->HideRoot();
    TitleUIManager* title = TitleUIManager::Instance();
    title->HideTitleUI();
    title->ShowCommonTitle(false);
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
    PlaneDetailUIManager::Instance()->Hide();
    BulletDetailUIManager::Instance()->Hide();
    CustomUIManager::Instance()->HideRoot();
    BoosterUIManager::Instance()->Hide();
    // Leaving during the effect hides only the root, so these two may still be switched on from
    // the last visit.
    screens::Show(panelBlackUICoinGet, false);
    screens::Show(CoinGetEffect, false);
    screens::Show(objShopUI, true);
    screens::Show(objBlckBG, true);
    screens::SetText(screens::LabelAt(objShopUI, "Title"), screens::Text(ConstStringEnum::UI_PopupTitle_Shop));
    screens::SetText(screens::LabelAt(objShopUI, "Scroll/Content/CoinPage/Board/Amount"), Format("x {0:n0}", FreeCoinReward()));
    screens::SetText(screens::LabelAt(objFreeCoinGet, "Free"), screens::Text(ConstStringEnum::UI_Shop_Free));
    // The countdown is never negative, so -1 matches no real value and forces CheckFreeCoin to
    // redraw.
    shownSeconds_ = -1;
    CheckFreeCoin();
    SetShopPage(eNowPage);
    Log::Notice("[ShopUIManager] Initialize");
}

void ShopUIManager::SetShopPage(eShopPage ePage) {
    eNowPage = ePage;
    screens::SetText(screens::LabelAt(objShopUI, "PageTitle"), screens::Text(ConstStringEnum::UI_Shop_Coin));
    // The one page at the window's centre.
    if (auto* scroll = panelShopScroll ? panelShopScroll->GetComponent<platform::ScrollView>() : nullptr)
        if (platform::GameObject* page = screens::Child(panelShopScroll, "Content/CoinPage")) scroll->CenterOn(*page, 0);
}

void ShopUIManager::Update() {
    if (IsShown()) CheckFreeCoin();
}

// Works out whether the free coin is ready and how long is left. Without a user record or a stored
// reward time, next stays equal to now, which counts as ready.
void ShopUIManager::CheckFreeCoin() {
    const CalendarTime now = TimeManager::Now();
    CalendarTime next = now;
    const UserDataManager* user = UserDataManager::Instance();
    if (user && user->GetUserData().NextRewardAdsTime) next = user->GetUserData().NextRewardAdsTime->ToTime();
    const bool ready = next <= now;
    // Whole seconds, rounded down: with 0.9 s left this is 0 while the button is not ready yet.
    // That is why the check below compares the ready flag as well as the seconds.
    const int64_t left = ready ? 0 : std::chrono::duration_cast<std::chrono::seconds>(next - now).count();
    // Called every frame: the widgets change only when what they show does.
    if (ready == freeCoinReady_ && left == shownSeconds_) return;
    freeCoinReady_ = ready;
    shownSeconds_ = left;
    screens::Show(objFreeCoinTime, !ready);
    screens::Show(objFreeCoinGet, ready);
    if (ready) {
        screens::SetButtonSprites(BtnFeeCoin, "btn_a_blue", "btn_a_blue_click");
        return;
    }
    // Hours, minutes and seconds from the total: 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725
    // % 60 = 5, shown as 01:02:05.
    screens::SetText(screens::LabelAt(objFreeCoinTime, "Countdown"),
                     Format("{0:D2}:{1:D2}:{2:D2}", left / 3600, (left / 60) % 60, left % 60));
    screens::SetButtonSprites(BtnFeeCoin, "btn_a_gray", "btn_a_gray_click");
}

// The state is refreshed first, so the click is judged by the time now and not by the last frame.
// A click during the effect is ignored, which keeps a second ad from starting over it.
void ShopUIManager::ClickFreeCoinBtn() {
    CheckFreeCoin();
    if (!freeCoinReady_ || IsCoinEffectShown()) return;
    AnalyticsManager::SendEvent(AnalyticsEventType::Ad_FreeCoin_100);
    // Coins are granted in the first callback only; the second tells the player that no ad was
    // available.
    screens::ShowRewardAds(
        [this] {
            // Worked out once, so the coins added and the amount passed to the effect are the
            // same.
            const int64_t coins = FreeCoinReward();
            if (DataManager* data = DataManager::Instance()) {
                data->SetLastAdsShowDate();
                data->AddCoin(coins, true);
            }
            ShowCoinGetEffect(coins);
        },
        [] { NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1, ConstStringEnum::UI_Notice_Title); });
}

void ShopUIManager::SetEffectAlpha(float alpha) {
    if (auto* panel = panelBlackUICoinGet ? panelBlackUICoinGet->GetComponent<platform::Panel>() : nullptr) panel->alpha = alpha;
}

// Starts the effect from the beginning. Any earlier fade and pending hide are dropped first, or
// the old timer would close the new effect early.
void ShopUIManager::ShowCoinGetEffect(int64_t nAddCoin) {
    screens::Show(panelBlackUICoinGet, true);
    StopTask(fadeTask_);
    CancelInvoke("HideCoinGetEffect");
    fadeTask_ = StartTask(CoinEffectFadeIn());
    AchievementManager::UpdateAccumulatedCoinAchievement(nAddCoin);
    Log::Notice("[ShopUIManager] coin reward {0}", nAddCoin);
}

// Darkens the background to kDimAlpha over kPopupFadeSeconds, whatever the frame rate: each frame
// adds its share of that time. If the fade took 0.5 s, a 0.1 s frame would add one fifth of
// kDimAlpha. The min makes the last step land exactly on the target.
platform::Task ShopUIManager::CoinEffectFadeIn() {
    effectAlpha_ = 0;
    while (true) {
        SetEffectAlpha(effectAlpha_);
        if (effectAlpha_ >= screens::kDimAlpha) break;
        effectAlpha_ = std::min(screens::kDimAlpha,
                                effectAlpha_ + platform::Time::deltaTime() / screens::kPopupFadeSeconds * screens::kDimAlpha);
        co_await platform::NextFrame{};
    }
    // The coin effect and its sound wait until the background is fully dark.
    screens::Show(CoinGetEffect, true);
    if (auto* burst = screens::Child(CoinGetEffect, "Burst")) {
        if (auto* particles = burst->GetComponent<platform::ParticleBurst>()) particles->Play();
    }
    SoundManager::Instance()->PlaySFX(SoundManager::eSFX_RewardCoin);
    // The name must match the one ShowCoinGetEffect cancels.
    Invoke("HideCoinGetEffect", kEffectHoldSeconds, [this] { HideCoinGetEffect(); });
}

void ShopUIManager::HideCoinGetEffect() {
    StopTask(fadeTask_);
    fadeTask_ = StartTask(CoinEffectFadeOut());
}

// The reverse of the fade-in. The member may drop below 0, which ends the loop, while the panel is
// given no less than 0. The objects are hidden only after the last step.
platform::Task ShopUIManager::CoinEffectFadeOut() {
    effectAlpha_ = screens::kDimAlpha;
    while (true) {
        effectAlpha_ -= platform::Time::deltaTime() / screens::kPopupFadeSeconds * screens::kDimAlpha;
        SetEffectAlpha(std::max(effectAlpha_, 0.0f));
        if (effectAlpha_ <= 0) break;
        co_await platform::NextFrame{};
    }
    screens::Show(CoinGetEffect, false);
    screens::Show(panelBlackUICoinGet, false);
    // Left during the effect (the back key works under it): the player stays where they went.
    if (IsShown() && UIManager::Instance()->NowState() == UIManager::eUIState_Shop) Initialize(eNowPage);
}

// Returns to the title. The title music is started only if it is not already playing, so it does
// not begin again from the top.
void ShopUIManager::ClickBackBtn() {
    if (!IsShown()) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Shop);
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Back);
    SoundManager* sound = SoundManager::Instance();
    sound->StopBGM(SoundManager::eBGM_Stage);
    if (!sound->bIsBGMPlaying(SoundManager::eBGM_Title)) sound->PlayBGM(SoundManager::eBGM_Title, SoundManager::eSoundOption_None, 0);
    HideRoot();
    TitleUIManager::Instance()->Initialize();
}
