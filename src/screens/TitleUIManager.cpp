/*
 * Runs the title screen: it rebuilds the screen on each opening, offers coin rewards and the timed
 * gift, and starts a run. Awake finds the objects and wires the buttons; Initialize then resets
 * the layout, checks the rewards and starts the tasks for the gift countdown, the promotion
 * picture and the network check. A press on Play passes through three chained tasks, SlideOut,
 * PlaneBackOff and FlyOff, and the last opens the play screen. During that chain starting_ makes
 * most button handlers ignore presses. Rewards are paid through DataManager and end in
 * ShowCoinGetEffect, which shows the effect and fades it out by itself.
 */
#include "screens/TitleUIManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "customization/OwnershipSource.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "net/NetworkAPI.h"
#include "platform/Time.h"
#include "player/DataManager.h"
#include "player/TimeManager.h"
#include "player/UserDataManager.h"
#include "presentation/BGUIManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/BoosterUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/CustomUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenServices.h"
#include "screens/ScreenUtil.h"
#include "screens/SettingUIManager.h"
#include "screens/ShopUIManager.h"
#include "screens/UIManager.h"
#include "services/AchievementManager.h"
#include "services/AnalyticsManager.h"
#include "services/CrossPromotionManager.h"

namespace {
// Each full 30 minutes away earns 20 coins, up to 100. Both the earnings and the cap can be raised
// by boosters, so without them the cap is reached after 5 steps, or 150 minutes.
constexpr int32_t kOfflineRewardUpdateMinutes = 30;
constexpr int32_t kOfflineRewardCoinMin = 20;
constexpr int32_t kOfflineRewardCoinMax = 100;
constexpr int32_t kOfflineRewardCoinBonusRatio = 2;
constexpr int32_t kAdRewardCoin = 100;
constexpr int32_t kGiftMinutes = 15;
constexpr double kInternetCheckSeconds = 5.0;
// The last group starts 3 * 0.08 = 0.24 s in and needs 0.26 s, which ends exactly at 0.5 s. A
// longer step, a longer delay or a further group needs a longer total, or the last buttons stop
// short of their end.
constexpr float kStartAnimSeconds = 0.5f;
constexpr float kStartAnimStepSeconds = 0.26f;
constexpr float kStartAnimGroupDelay = 0.08f;

// Gives 0 until the boosters are ready, so the callers' factor of 1 + value leaves the reward
// unchanged.
float BoosterValue(BoosterEffectType type) {
    const BoosterManager* boosters = BoosterManager::Instance();
    return boosters && boosters->IsInitialized() ? boosters->GetBoosterValue(type) : 0.0f;
}

const UserData* Record() {
    const UserDataManager* user = UserDataManager::Instance();
    return user ? &user->GetUserData() : nullptr;
}

double UnixSeconds(CalendarTime t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void SetPanelAlpha(platform::GameObject* object, float alpha) {
    if (!object) return;
    if (auto* panel = object->GetComponent<platform::Panel>()) panel->alpha = alpha;
}

}  // namespace

void TitleUIManager::Awake() {
    objCommonTitleUI = &screens::LoadScreen("CommonTitle", &gameObject(), false);
    objCommonTitle = screens::Child(objCommonTitleUI, "Logo");
    objTitleUI = &screens::LoadScreen("Title", &gameObject(), false);
    platform::GameObject* r = objTitleUI;
    objOfflineReWardPopUp = screens::Child(r, "OfflineReward");
    objFreeCoin = screens::Child(r, "FreeCoinButton");
    objFreeCoinTime = screens::Child(r, "FreeCoinButton/Time");
    objFreeCoinGet = screens::Child(r, "FreeCoinButton/Get");
    objTitlePlane = screens::Child(r, "Plane");
    objAdventureBtn = screens::Child(r, "PlayButton");
    objBoosterBtn = screens::Child(r, "BoosterButton");
    objCustomBtn = screens::Child(r, "CustomButton");
    objSettingBtn = screens::Child(r, "SettingButton");
    objLangBtn = screens::Child(r, "LanguageButton");
    objCrossPromotion = screens::Child(r, "CrossPromotion");
    objWifi = screens::Child(r, "NoWifi");
    objNewIcon = screens::Child(r, "CustomButton/NewIcon");
    objLimitedGift = screens::Child(r, "LimitedGiftButton");
    CoinGetEffect = screens::Child(r, "CoinGetEffect");
    panelBlackUICoinGet = screens::Child(r, "CoinGetBlack");
    objBlackUI = screens::Child(r, "Black");

    // Remembered before anything moves the plane; Initialize and FlyOff both put it back here.
    if (objTitlePlane) planeHome_ = objTitlePlane->localPosition();
    screens::OnClick(r, "PlayButton", [this] { OnClicked_PlayButton(); });
    screens::OnClick(r, "BoosterButton", [this] { OnClicked_BoosterButton(); });
    screens::OnClick(r, "CrossPromotion", [this] { OnClicked_CrossPromotion(); });
    screens::OnClick(r, "FreeCoinButton", [this] { ClickFreeCoinBtn(); });
    screens::OnClick(r, "LimitedGiftButton", [this] { OnClicked_LimitedGiftButton(); });
    screens::OnClick(r, "CustomButton", [this] { ClickCustomBtn(); });
    screens::OnClick(r, "OfflineReward/ClaimButton", [this] { GetOffLineCoin(); });
    screens::OnClick(r, "OfflineReward/ClaimRatioButton", [this] { GetOffLineCoinRatio(); });
    screens::OnClick(r, "SettingButton", [this] { ClickSettingBtn(); });

    // The animation moves these; each opening puts them back where the document has them.
    platform::GameObject* objects[8] = {objCommonTitle, objSettingBtn, objLangBtn,      objCustomBtn,
                                        objFreeCoin,    objBoosterBtn, objAdventureBtn, objCrossPromotion};
    // The group sets how late an object starts to slide: the logo, settings and language buttons
    // go first, and Play goes last. The promotion has -1 because SlideOut moves it at once,
    // outside the groups. The order must match `objects`, since other methods address moving_ by
    // index.
    const int groups[8] = {0, 0, 0, 1, 1, 2, 3, -1};
    for (int i = 0; i < 8; ++i) {
        moving_[i].object = objects[i];
        moving_[i].group = groups[i];
        if (objects[i]) moving_[i].home = objects[i]->localPosition();
    }
}

bool TitleUIManager::IsShown() const { return screens::IsShown(objTitleUI); }
bool TitleUIManager::IsOfflinePopupShown() const { return screens::IsShown(objOfflineReWardPopUp); }

// The logo lives in a document of its own, so HideTitleUI leaves it as it is and it has to be
// switched here.
void TitleUIManager::ShowCommonTitle(bool shown) { screens::Show(objCommonTitleUI, shown); }

void TitleUIManager::HideTitleUI() {
    screens::Show(objTitleUI, false);
    WebViewController::Show(false);
}

void TitleUIManager::SetAdventureHighScore(int64_t nHighScore) {
    screens::SetText(screens::LabelAt(objTitleUI, "BestScore"), nHighScore == 0 ? std::string("0") : Format("{0:n0}", nHighScore));
}

// The crown and the best score fade as one: SlideOut lowers the value and Initialize sets it back
// to 1.
void TitleUIManager::SetCrownAlpha(float alpha) {
    if (auto* crown = screens::SpriteAt(objTitleUI, "Crown")) crown->alpha = alpha;
    if (auto* best = screens::LabelAt(objTitleUI, "BestScore")) best->alpha = alpha;
}

// Can be called from any screen that returns to the title, so it hides the other screens and
// resets whatever an earlier visit or a start animation left behind. The layout steps must come
// before EffectSetUIPos, which records where the slide begins.
void TitleUIManager::Initialize() {
    UIManager* ui = UIManager::Instance();
    ui->SetNowState(UIManager::eUIState_Title);
    starting_ = false;
    screens::Show(objTitleUI, true);
    ShowCommonTitle(true);
    ContinueUIManager::Instance()->HideRoot();
    PlayUIManager::Instance()->HideRoot();
    ResultUIManager::Instance()->HideRoot();
    CustomUIManager::Instance()->HideRoot();
    PlaneDetailUIManager::Instance()->Hide();
    BulletDetailUIManager::Instance()->Hide();
    ShopUIManager::Instance()->HideRoot();
    BGUIManager::Instance()->Initialize();

    ui->ShowBlackBG(objBlackUI, false, screens::kDimAlpha);
    screens::Show(panelBlackUICoinGet, false);

    // Back to the document's layout before recording the animation's start positions.
    for (Moving& m : moving_) {
        // Anchored objects get their place worked out again from the anchor; the others go back to
        // the position saved in Awake.
        if (!m.object) continue;
        if (m.object->anchor().Any()) m.object->ApplyAnchor();
        else m.object->SetLocalPosition(m.home);
    }
    // With a promotion, its banner and the Play button stand side by side at x -190 and 190;
    // without one, Play is centred at 0.
    const bool promotion = CrossPromotionManager::IsAdsExist();
    screens::Show(objCrossPromotion, promotion);
    if (promotion) {
        screens::SetText(screens::LabelAt(objCrossPromotion, "Label"), CrossPromotionManager::Current()->Title);
        WebViewController::ShowOnlyWebview(true);
        if (objCrossPromotion) objCrossPromotion->SetLocalPosition({-190, -524});
        if (objAdventureBtn) objAdventureBtn->SetLocalPosition({190, -524});
        // An earlier opening may still be waiting for its picture, so that wait is stopped before
        // a new one begins.
        StopTask(promotionPictureTask_);
        promotionPictureTask_ = StartTask(ShowPromotionPicture());
    } else if (objAdventureBtn) {
        objAdventureBtn->SetLocalPosition({0, -524});
    }
    WebViewController::Show(true);

    if (objTitlePlane) objTitlePlane->SetLocalPosition(planeHome_);
    SetCrownAlpha(1);
    screens::SetText(screens::LabelAt(objTitleUI, "PlayButton/Label"), screens::Text(ConstStringEnum::UI_Play));
    DataManager* data = DataManager::Instance();
    SetAdventureHighScore(data ? data->nAdventureHighScore : 0);

    if (GameInstance* registry = GameInstance::TryInstance()) {
        const int32_t plane = data ? data->nSelectPlaneId : DataManager::DefaultPlaneUniqueID;
        const CustomizeSpecPlaneManager& planes = registry->customizeSpecPlaneManager();
        if (auto* sprite = screens::SpriteAt(objTitleUI, "Plane")) sprite->spriteName = planes.FindSpriteById(plane);
        // Group 1 planes show the propeller, all other groups the jet.
        const bool propeller = planes.FindGroupTypeById(plane) == 1;
        screens::Show(screens::Child(objTitleUI, "Plane/Jet"), !propeller);
        screens::Show(screens::Child(objTitleUI, "Plane/Propeller"), propeller);
    }

    SoundManager* sound = SoundManager::Instance();
    // Title music that is already playing goes on without a restart when the player comes back
    // from another menu.
    if (!sound->bIsBGMPlaying(SoundManager::eBGM_Title)) {
        sound->StopBGM(SoundManager::eBGM_Stage);
        sound->PlayBGM(SoundManager::eBGM_Title, SoundManager::eSoundOption_None, 0);
    }

    // Cleared first because CheckOffLineReward returns early, without setting it, when too little
    // time has passed.
    nOffLineRewardCoin = 0;
    CheckOffLineReward();
    CheckFreeCoin();

    screens::Show(CoinGetEffect, false);
    platform::Time::SetTimeScale(1);
    fEffectUITime = 0;
    // The free coin button has a fixed place here, in place of the one read in Awake. Index 4 of
    // moving_ is this button, so its home is changed along with it.
    if (objFreeCoin) objFreeCoin->SetLocalPosition({422, 90});
    moving_[4].home = {422, 90};
    // Must follow every change of position above; an object moved later would jump back to its
    // recorded start when the slide begins.
    EffectSetUIPos();

    screens::Show(objNewIcon, data && data->IsFreeSkinAvailable());

    screens::Show(objLimitedGift, false);
    if (data && data->IsLimitedGiftAvailable()) {
        const CalendarTime now = TimeManager::Now();
        // With no first packet time the end equals now, so the test below fails and no gift is
        // shown. Otherwise the offer lasts 15 minutes from that time.
        CalendarTime end = now;
        if (const UserData* record = Record(); record && record->TodayFirstPacketTime)
            end = record->TodayFirstPacketTime->ToTime() + std::chrono::minutes(kGiftMinutes);
        if (now < end) {
            StopTitleTasks();
            giftTask_ = StartTask(GiftCountdown(UnixSeconds(end)));
            screens::Show(objLimitedGift, true);
        }
    }

    // Offline, the icon stays up and NetworkCheck keeps trying. The old check is stopped first, so
    // repeated openings don't leave several running.
    if (data && data->bIsNetwork) {
        screens::Show(objWifi, false);
    } else {
        screens::Show(objWifi, true);
        StopTask(networkTask_);
        networkTask_ = StartTask(NetworkCheck());
    }
    Log::Notice("[TitleUIManager] Initialize");
}

void TitleUIManager::StopTitleTasks() {
    StopTask(giftTask_);
    StopTask(networkTask_);
    StopTask(coinFadeTask_);
    StopTask(promotionPictureTask_);
}

// Works out the coins earned while away and opens the claim popup; under 30 minutes it hides the
// popup instead. It only stores the amount in nOffLineRewardCoin, and the two claim methods pay
// it.
void TitleUIManager::CheckOffLineReward() {
    const CalendarTime now = TimeManager::Now();
    // A missing or zero time counts as no absence at all, so a new player gets no reward. A clock
    // set back gives negative minutes, which also fall below the limit.
    CalendarTime last = now;
    if (const UserData* record = Record(); record && record->LastPacketTime && record->LastPacketTime->Seconds > 0)
        last = record->LastPacketTime->ToTime();
    const int64_t minutes = std::chrono::duration_cast<std::chrono::minutes>(now - last).count();
    UIManager* ui = UIManager::Instance();
    if (minutes < kOfflineRewardUpdateMinutes) {
        screens::Show(objOfflineReWardPopUp, false);
        ui->ShowBlackBG(objBlackUI, false, screens::kDimAlpha);
        return;
    }
    WebViewController::Show(false);
    screens::Show(objOfflineReWardPopUp, true);
    ui->ShowBlackBG(objBlackUI, true, screens::kDimAlpha);
    // Only full steps count: 100 minutes give 3 units and 60 coins. With a reward bonus of 0.5
    // that becomes 90. Without boosters, 200 minutes give 6 units and 120 coins, which the cap
    // cuts to 100.
    const int64_t units = minutes / kOfflineRewardUpdateMinutes;
    int32_t coins = static_cast<int32_t>(static_cast<float>(units * kOfflineRewardCoinMin) *
                                         (1.0f + BoosterValue(BoosterEffectType::OfflineRewardCoinBonusRatio)));
    const int32_t cap = static_cast<int32_t>((1.0f + BoosterValue(BoosterEffectType::OfflineRewardMaxBonusRatio)) *
                                             static_cast<float>(kOfflineRewardCoinMax));
    if (coins > cap) coins = cap;
    nOffLineRewardCoin = coins;
    platform::GameObject* p = objOfflineReWardPopUp;
    const std::string& claim = screens::Text(ConstStringEnum::UI_OfflineReward_Claim);
    screens::SetText(screens::LabelAt(p, "Title"), screens::Text(ConstStringEnum::UI_PopupTitle_OfflineReward));
    screens::SetText(screens::LabelAt(p, "ClaimButton/Label"), claim);
    screens::SetText(screens::LabelAt(p, "Coins"), std::to_string(coins));
    screens::SetText(screens::LabelAt(p, "ClaimRatioButton/Label"), Format("{0} x{1}", claim, kOfflineRewardCoinBonusRatio));
    screens::SetText(screens::LabelAt(p, "CoinsRatio"), std::to_string(coins * kOfflineRewardCoinBonusRatio));
    Log::Notice("[TitleUIManager] offline reward {0} after {1} minutes", coins, minutes);
}

// The base of 100 coins plus the booster's share, with the fraction cut off: a bonus of 0.25 gives
// 125. The button's label and the payment both use this, so they agree as long as the booster
// stays the same.
int64_t TitleUIManager::FreeCoinReward() const {
    return static_cast<int64_t>((1.0f + BoosterValue(BoosterEffectType::AdRewardCoinBonusRatio)) *
                                static_cast<float>(kAdRewardCoin));
}

// Sets freeCoinReady_ and makes the button match it. With no stored time for the next ad, the
// coins are ready at once.
void TitleUIManager::CheckFreeCoin() {
    const CalendarTime now = TimeManager::Now();
    CalendarTime next = now;
    if (const UserData* record = Record(); record && record->NextRewardAdsTime) next = record->NextRewardAdsTime->ToTime();
    freeCoinReady_ = next <= now;
    if (freeCoinReady_) {
        screens::Show(objFreeCoinTime, false);
        screens::Show(objFreeCoinGet, true);
        screens::SetText(screens::LabelAt(objFreeCoinGet, "Amount"), Format("{0:n0}", FreeCoinReward()));
        screens::SetButtonSprites(objFreeCoin, "btn_main_free", "btn_main_free_click");
    } else {
        screens::Show(objFreeCoinTime, true);
        screens::Show(objFreeCoinGet, false);
        // Whole seconds, split into hours, minutes and seconds: 3725 left reads 01:02:05.
        const int64_t left = std::chrono::duration_cast<std::chrono::seconds>(next - now).count();
        screens::SetText(screens::LabelAt(objFreeCoinTime, "Countdown"),
                         Format("{0:D2}:{1:D2}:{2:D2}", left / 3600, (left / 60) % 60, left % 60));
        screens::SetButtonSprites(objFreeCoin, "btn_main_free_off", "btn_main_free_off_click");
    }
    // One chain, whatever the number of openings.
    CancelInvoke("CheckFreeCoin");
    // Runs again after a second in both states, so the countdown ticks and the button changes by
    // itself when the time is up.
    Invoke("CheckFreeCoin", 1.0, [this] { CheckFreeCoin(); });
}

// Records each object's present place as the start of its slide and sets an end beyond the
// screen's edge. It must run after the layout is final and before SlideOut.
void TitleUIManager::EffectSetUIPos() {
    const float W = UIManager::Instance()->vResolScreen.x;
    const float H = UIManager::Instance()->vResolScreen.y;
    // Measured from the screen's centre, so half the width reaches the edge and the rest clears
    // the object. For a width of 1080, index 1 ends at -620 and index 6 at 880. Index 0, the logo,
    // leaves over the top instead, so its entry isn't used.
    const float endX[8] = {0, -W * 0.5f - 80, -W * 0.5f - 80, -W * 0.5f - 180, W * 0.5f + 180, -W * 0.5f - 180,
                           W * 0.5f + 340, -W * 0.5f - 340};
    for (int i = 0; i < 8; ++i) {
        Moving& m = moving_[i];
        if (!m.object) continue;
        m.start = m.object->localPosition();
        m.end = i == 0 ? platform::Vec2{m.start.x, H * 0.5f + 350} : platform::Vec2{endX[i], m.start.y};
    }
}

void TitleUIManager::OnClicked_PlayButton() {
    // Refuses a second press during the start animation, and a press while another state, such as
    // a popup, is in front.
    if (starting_ || UIManager::Instance()->NowState() != UIManager::eUIState_Title) return;
    StartAdventureGame();
}

// Counts the play, starts the game itself and then begins the animation that hides the title.
// starting_ stays set until FlyOff ends or the title is opened again.
void TitleUIManager::StartAdventureGame() {
    starting_ = true;
    if (DataManager* data = DataManager::Instance()) {
        TodayPlayData& today = data->GetTodayPlayData();
        today.IncreaseTodayPlayCount();
        AnalyticsManager::SendPlayCount(today.nTodayPlayCount());
    }
    GamePlayManager::Instance()->GameStart();
    // SlideOut adds up frame times from here; a value left from an earlier start would make the
    // buttons jump ahead.
    fEffectUITime = 0;
    AnalyticsManager::SendEvent(AnalyticsEventType::PlayStart_Adventure);
    UIManager::Instance()->LeaveState(UIManager::eUIState_Title);
    WebViewController::Show(false);
    StartTask(SlideOut());
}

platform::Task TitleUIManager::SlideOut() {
    bool first = true;
    while (true) {
        if (first) {
            // The promotion doesn't slide: it is put at its end position on the first pass, before
            // any other object moves.
            Moving& promo = moving_[7];
            if (promo.object) promo.object->SetLocalPosition(promo.end);
            first = false;
        }
        fEffectUITime += platform::Time::deltaTime();
        const float t = fEffectUITime;
        for (int i = 0; i < 7; ++i) {
            Moving& m = moving_[i];
            if (!m.object) continue;
            // Each group waits its delay and then moves for 0.26 s. Group 2 at 0.29 s is (0.29 -
            // 0.16) / 0.26 = 0.5, halfway; the clamp holds it at the start before its turn and at
            // the end afterwards.
            const float progress = std::clamp((t - kStartAnimGroupDelay * static_cast<float>(m.group)) / kStartAnimStepSeconds, 0.0f, 1.0f);
            m.object->SetLocalPosition(platform::Vec2::Lerp(m.start, m.end, progress));
        }
        // Tested after the objects have moved, so a long last frame still puts them at their end
        // positions before the task finishes.
        if (t >= kStartAnimSeconds) {
            Log::Notice("StartEffectUI End");
            StartTask(PlaneBackOff());
            co_return;
        }
        SetCrownAlpha(1.0f - t / kStartAnimSeconds);
        co_await platform::NextFrame{};
    }
}

// Second part of the start: the plane sinks until it is a fifth of the screen height below the
// centre, then hands its position to FlyOff. For a height of 1920 that is y = -384.
platform::Task TitleUIManager::PlaneBackOff() {
    const float H = UIManager::Instance()->vResolScreen.y;
    while (objTitlePlane) {
        platform::Vec2 p = objTitlePlane->localPosition();
        // The visible height is two scene units: one screen height a second.
        p.y -= H * platform::Time::deltaTime();
        objTitlePlane->SetLocalPosition(p);
        if (p.y <= -0.2f * H) {
            Log::Notice("StartEffectPlaneBack End");
            fMoveFloat = 0;
            // Starts from where the plane really stopped, which may be a little past the limit
            // after a long frame, so there is no jump.
            vStartPos = p;
            vEndPos = {p.x, H * 0.5f};
            StartTask(FlyOff());
            co_return;
        }
        co_await platform::NextFrame{};
    }
}

platform::Task TitleUIManager::FlyOff() {
    while (objTitlePlane) {
        // Growing by 2 a second, the progress reaches 1 after half a second. The same value drives
        // the plane upwards and the black cover to full, so the change to the play screen happens
        // behind black.
        fMoveFloat += 2.0f * platform::Time::deltaTime();
        objTitlePlane->SetLocalPosition(platform::Vec2::Lerp(vStartPos, vEndPos, std::min(fMoveFloat, 1.0f)));
        UIManager::Instance()->ShowBlackBG(objBlackUI, true, std::min(fMoveFloat, 1.0f));
        if (fMoveFloat >= 1) {
            // The plane goes back to its place for the next opening.
            objTitlePlane->SetLocalPosition(planeHome_);
            starting_ = false;
            PlayUIManager::Instance()->Initialize();
            co_return;
        }
        co_await platform::NextFrame{};
    }
}

void TitleUIManager::OnClicked_BoosterButton() {
    if (starting_) return;
    BoosterUIManager::Instance()->Show();
}

void TitleUIManager::ClickFreeCoinBtn() {
    if (starting_) return;
    // The state on the button can be up to a second old, so it is worked out again before an ad is
    // offered.
    CheckFreeCoin();
    if (!freeCoinReady_) return;
    screens::ShowRewardAds(
        [this] {
            // Reckoned when the ad has been watched, so a booster that changed meanwhile counts.
            const int64_t coins = FreeCoinReward();
            DataManager* data = DataManager::Instance();
            if (data) {
                data->SetLastAdsShowDate();
                data->AddCoin(coins, true);
            }
            ShowCoinGetEffect(coins);
            AnalyticsManager::SendEvent(AnalyticsEventType::Ad_FreeCoin_100);
            // Brings the button up to date now, without waiting for the next tick.
            CheckFreeCoin();
        },
        [this] {
            NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1, ConstStringEnum::UI_Notice_Title);
            UIManager::Instance()->ShowBlackBG(objBlackUI, false, screens::kDimAlpha);
        });
}

void TitleUIManager::GetOffLineCoin() {
    AnalyticsManager::SendEvent(AnalyticsEventType::Claim_OfflineReward_x1);
    screens::Show(objOfflineReWardPopUp, false);
    const int32_t coins = nOffLineRewardCoin;
    // Taken to 0 before the payment, so a second call adds no coins.
    nOffLineRewardCoin = 0;
    if (DataManager* data = DataManager::Instance()) data->AddCoin(coins, true);
    ShowCoinGetEffect(coins);
}

// Pays double for a watched ad. The stored amount and the popup stay untouched until the reward
// callback, so after a failed ad the player can still take the single claim.
void TitleUIManager::GetOffLineCoinRatio() {
    screens::ShowRewardAds(
        [this] {
            AnalyticsManager::SendEvent(AnalyticsEventType::Ad_OfflineReward_x2);
            screens::Show(objOfflineReWardPopUp, false);
            // Widened before the multiplication so the product is worked out in 64 bits; a stored
            // 60 pays 120.
            const int64_t coins = static_cast<int64_t>(nOffLineRewardCoin) * kOfflineRewardCoinBonusRatio;
            nOffLineRewardCoin = 0;
            if (DataManager* data = DataManager::Instance()) data->AddCoin(coins, true);
            ShowCoinGetEffect(coins);
        },
        [] {
            NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1, ConstStringEnum::UI_Notice_Title);
        });
}

void TitleUIManager::OnClicked_LimitedGiftButton() {
    const UserData* record = Record();
    const int32_t id = record ? record->TimeLimitedFreeSkin : 0;
    WebViewController::Show(false);
    Log::Notice("[TitleUIManager] limited gift {0} ({1})", id, IsPlaneSkinId(id) ? "plane" : "bullet");
    // The id alone tells which popup fits. `true` opens it as the gift, so one ad obtains the item
    // and closing it leads back to this title.
    if (IsPlaneSkinId(id)) PlaneDetailUIManager::Instance()->Initialize(id, true);
    else BulletDetailUIManager::Instance()->Initialize(id, true);
}

void TitleUIManager::ClickCustomBtn() {
    if (starting_ || UIManager::Instance()->NowState() != UIManager::eUIState_Title) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Title);
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Customize);
    WebViewController::Show(false);
    CustomUIManager::Instance()->Initialize();
}

// Shows the reward and counts it towards the coin achievement; the coins themselves have already
// been added by the caller.
void TitleUIManager::ShowCoinGetEffect(int64_t nAddCoin) {
    screens::Show(panelBlackUICoinGet, true);
    StopTask(coinFadeTask_);
    // A hide still pending from an earlier reward would cut this one short.
    CancelInvoke("HideCoinGetEffect");
    coinFadeTask_ = StartTask(CoinEffectFadeIn());
    Log::Notice("[TitleUIManager] coin reward {0}", nAddCoin);
    AchievementManager::UpdateAccumulatedCoinAchievement(nAddCoin);
}

// Sets the dim to full strength in one step and ends in the same pass; the fade that takes several
// frames is the one going out. It also drops the claim popup's own black and plans the hide two
// seconds later.
platform::Task TitleUIManager::CoinEffectFadeIn() {
    coinEffectAlpha_ = screens::kDimAlpha;
    SetPanelAlpha(panelBlackUICoinGet, coinEffectAlpha_);
    screens::Show(CoinGetEffect, true);
    UIManager::Instance()->ShowBlackBG(objBlackUI, false, screens::kDimAlpha);
    SoundManager::Instance()->PlaySFX(SoundManager::eSFX_RewardCoin);
    Invoke("HideCoinGetEffect", 2.0, [this] { HideCoinGetEffect(); });
    co_return;
}

void TitleUIManager::HideCoinGetEffect() {
    StopTask(coinFadeTask_);
    coinFadeTask_ = StartTask(CoinEffectFadeOut());
}

platform::Task TitleUIManager::CoinEffectFadeOut() {
    coinEffectAlpha_ = screens::kDimAlpha;
    while (true) {
        // The step is scaled by the starting alpha, so the fade takes kPopupFadeSeconds whatever
        // the dim strength is.
        coinEffectAlpha_ -= platform::Time::deltaTime() / screens::kPopupFadeSeconds * screens::kDimAlpha;
        // The last step usually goes below 0, so the panel gets a clamped value while the raw one
        // ends the loop.
        SetPanelAlpha(panelBlackUICoinGet, std::max(coinEffectAlpha_, 0.0f));
        if (coinEffectAlpha_ <= 0) {
            screens::Show(CoinGetEffect, false);
            screens::Show(panelBlackUICoinGet, false);
            WebViewController::ShowOnlyWebview(true);
            co_return;
        }
        co_await platform::NextFrame{};
    }
}

// Rewrites the remaining time once a second and hides the gift button when the end has passed. The
// end is an absolute time, so late wake-ups don't add up to an error.
platform::Task TitleUIManager::GiftCountdown(double endUnixSeconds) {
    while (true) {
        const double now = UnixSeconds(TimeManager::Now());
        if (endUnixSeconds < now) {
            screens::Show(objLimitedGift, false);
            co_return;
        }
        // Rounded up, so 59.2 seconds left read 01:00 and the label doesn't show 00:00 while part
        // of a second remains.
        const int64_t s = static_cast<int64_t>(std::ceil(endUnixSeconds - now));
        screens::SetText(screens::LabelAt(objLimitedGift, "Countdown"), Format("{0:D2}:{1:D2}", s / 60, s % 60));
        co_await platform::WaitRealSeconds{1.0};
    }
}

// The promotion's picture is fetched after the check the loading screen waits for, so it may arrive
// while the title is already up; until then the banner shows its own icon.
platform::Task TitleUIManager::ShowPromotionPicture() {
    co_await platform::WaitUntil{[] { return !CrossPromotionManager::PictureSprite().empty(); }};
    if (auto* picture = screens::SpriteAt(objCrossPromotion, "Picture")) picture->spriteName = CrossPromotionManager::PictureSprite();
}

// Runs while the game is offline: every 5 seconds it tests for a network and then asks the server
// for a token. A refusal leads to another round; success marks the game as online, hides the icon
// and ends the task.
platform::Task TitleUIManager::NetworkCheck() {
    while (true) {
        co_await platform::WaitSeconds{kInternetCheckSeconds};
        if (!LoadingUIManager::IsNetworkReachable()) continue;
        // The answer may come after this task was stopped: it writes to shared state, not the task's.
        auto answer = std::make_shared<std::optional<bool>>();
        NetworkAPI::UpdateJWTToken(GameInstance::UserID(), [answer](bool ok) { *answer = ok; });
        // The condition holds a plain pointer (the answer lives on in `answer`): a capture that owns
        // something must not sit in a temporary of the co_await expression.
        const std::optional<bool>* state = answer.get();
        co_await platform::WaitUntil{[state] { return state->has_value(); }};
        // The outer pointer reaches the shared optional and the inner one its value, which the
        // wait above guarantees to be set.
        const bool success = **answer;
        DataManager* data = DataManager::Instance();
        if (data) data->bIsNetwork = success;
        if (!success) continue;
        GameInstance::SetTokenIssued();
        if (data) data->RememberServerReached();
        screens::Show(objWifi, false);
        // The server copy is fetched (and unconfirmed local progress sent first) before anything
        // else uploads, so an unchecked local record never overwrites the server's.
        if (data) data->InitializeAfterAuthenticate("", [] { Log::Notice("[TitleUIManager] signed in after going online"); });
        co_return;
    }
}

void TitleUIManager::ClickSettingBtn() {
    if (starting_ || UIManager::Instance()->NowState() != UIManager::eUIState_Title) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Title);
    SettingUIManager::Instance()->Initialize();
}

void TitleUIManager::OnClicked_CrossPromotion() {
    // The promotion may be absent, and then a press does nothing.
    const std::optional<CrossPromotion>& promotion = CrossPromotionManager::Current();
    if (!promotion) return;
    CrossPromotionManager::OnClicked(CrossPromotionInfo{promotion->TargetPID, promotion->Link});
}
