/*
 * Runs the timed offer to revive after a crash and hands the game on to one of two outcomes.
 * Initialize switches the UI state, fills the popup and starts both the countdown and the delayed
 * decline button; Update then drives the countdown and the fade while the popup is up. Time
 * running out and the decline button both end in Decline, which opens the result, while a rewarded
 * ad ends in GameReVive. Whether the root object is shown is the one sign that the offer is still
 * open, and the handlers check it before acting.
 */
#include "screens/ContinueUIManager.h"

#include <algorithm>

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "data/BoosterSpecManager.h"
#include "data/records/CustomizeSpecPlane.h"
#include "gameplay/GamePlayManager.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "registry/GameInstance.h"
#include "screens/CoinUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenServices.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AnalyticsManager.h"

namespace {
constexpr float kContinueActivationSeconds = 10;
// The decline button comes 3 seconds into the 10, which leaves about 7 to use it.
constexpr double kContinueCancelDelaySeconds = 3;
}  // namespace

void ContinueUIManager::Awake() {
    objContinueUI = &screens::LoadScreen("Continue", &gameObject(), false);
    objNoThanks = screens::Child(objContinueUI, "Popup/NoThanksButton");
    screens::OnClick(objContinueUI, "Popup/ReviveButton", [this] { ClickReVive(); });
    screens::OnClick(objContinueUI, "Popup/NoThanksButton", [this] { ClickNoThanks(); });
}

bool ContinueUIManager::IsShown() const { return screens::IsShown(objContinueUI); }
bool ContinueUIManager::IsNoThanksShown() const { return screens::IsShown(objNoThanks); }

void ContinueUIManager::HideRoot() {
    // Drops a reveal still waiting, so it cannot carry over into a later offer.
    CancelInvoke("ShowNoThanksBtn");
    screens::Show(objContinueUI, false);
}

void ContinueUIManager::Initialize(int32_t stage, int64_t score, bool byBooster) {
    UIManager* ui = UIManager::Instance();
    ui->ChangeState(UIManager::eUIState_Playing, UIManager::eUIState_Continue);
    LoadingUIManager::Instance()->HideRoot();
    TitleUIManager::Instance()->HideTitleUI();
    TitleUIManager::Instance()->ShowCommonTitle(false);
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
    PlayUIManager* play = PlayUIManager::Instance();
    ui->ShowBlackBG(play->BlackUI(), true, screens::kDimAlpha);

    screens::Show(objContinueUI, true);
    // Starts transparent, for the fade that Update applies each frame.
    if (auto* panel = objContinueUI->GetComponent<platform::Panel>()) panel->alpha = 0;
    screens::Show(objNoThanks, false);

    GamePlayManager* gm = GamePlayManager::Instance();
    platform::GameObject* p = screens::Child(objContinueUI, "Popup");
    // Without the registry or a plane spec the timer keeps the sprite it already has.
    if (GameInstance* registry = GameInstance::TryInstance(); registry && gm->PlaneSpec())
        if (auto* plane = screens::SpriteAt(p, "Timer/Plane"))
            plane->spriteName = registry->customizeSpecPlaneManager().FindSpriteById(gm->PlaneSpec()->UniqueID);
    screens::SetText(screens::LabelAt(p, "Title"), screens::Text(ConstStringEnum::UI_PopupTitle_Continue));
    screens::SetText(screens::LabelAt(p, "NoThanksButton/Label"), screens::Text(ConstStringEnum::UI_Continue_Cancel));
    screens::SetText(screens::LabelAt(p, "ReviveButton/Label"), screens::Text(ConstStringEnum::UI_Continue_Revive));
    // An offer opened again gets its own full delay, not the rest of an earlier one.
    CancelInvoke("ShowNoThanksBtn");
    Invoke("ShowNoThanksBtn", kContinueCancelDelaySeconds, [this] { ShowNoThanksBtn(); });
    // Both get the same value, so the ring's share of time left starts at 1.
    fContinueTime = fContinueTotalTime = kContinueActivationSeconds;
    if (auto* ring = screens::SpriteAt(p, "Timer")) ring->fillAmount = 1;
    screens::SetText(screens::LabelAt(p, "Stage"), Format(screens::Text(ConstStringEnum::UI_StageFormat), stage));
    screens::SetText(screens::LabelAt(p, "Score"), Format("{0:n0}", score));

    platform::GameObject* booster = screens::Child(p, "BoosterArea");
    screens::Show(booster, byBooster);
    if (byBooster) {
        // If the registry or the spec is not found, the area is still shown, with the icon and
        // text it had.
        if (GameInstance* registry = GameInstance::TryInstance()) {
            if (const BoosterSpec* spec = registry->boosterSpecManager().GetSpecByType(BoosterEffectType::ExtraContinueChance)) {
                if (auto* icon = screens::SpriteAt(booster, "Icon")) icon->spriteName = spec->IconSprite;
                screens::SetText(screens::LabelAt(booster, "Label"), screens::Text(spec->MessageStringID));
            }
        }
    }
    Log::Notice("[ContinueUIManager] Initialize stage {0} score {1}{2}", stage, score, byBooster ? " (booster)" : "");
}

void ContinueUIManager::Update() {
    // The countdown stands still while the offer is closed, so it cannot decline twice.
    if (!IsShown()) return;
    CheckContinueTime();
    screens::FadeInPanel(objContinueUI);
}

// The ring shows time left over total time: 2.5 of 10 seconds gives 0.25. The last frame usually
// overshoots below zero, hence the clamp to 0.
void ContinueUIManager::CheckContinueTime() {
    fContinueTime -= platform::Time::deltaTime();
    if (auto* ring = screens::SpriteAt(objContinueUI, "Popup/Timer")) ring->fillAmount = std::max(0.0f, fContinueTime / fContinueTotalTime);
    if (fContinueTime <= 0) {
        Log::Notice("[ContinueUIManager] time is up");
        Decline();
    }
}

// Passing IsShown keeps the button hidden if the offer has closed by the time this runs.
void ContinueUIManager::ShowNoThanksBtn() { screens::Show(objNoThanks, IsShown()); }

// Hiding the root closes the offer for the other paths too: a later press is ignored, and an ad
// that finishes afterwards no longer revives.
void ContinueUIManager::Decline() {
    AnalyticsManager::SendEvent(AnalyticsEventType::Play_Continue_Cancel);
    HideRoot();
    ResultUIManager::Instance()->Initialize();
    UIManager::Instance()->LeaveState(UIManager::eUIState_Continue);
}

void ContinueUIManager::ClickNoThanks() {
    if (!IsShown()) return;
    Decline();
}

// The offer stays open while the ad is requested, and only a success closes it. A failure just
// raises a notice, so the player can press again or decline as long as time is left.
void ContinueUIManager::ClickReVive() {
    if (!IsShown()) return;
    screens::ShowRewardAds(
        [this] {
            // The offer may have timed out or been declined meanwhile: no revive then.
            if (!IsShown()) return;
            AnalyticsManager::SendEvent(AnalyticsEventType::Play_Continue_Revive);
            // Closed before the run resumes, otherwise the countdown would go on and send the
            // revived run to the result.
            HideRoot();
            GamePlayManager::Instance()->GameReVive();
        },
        [] {
            NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1, ConstStringEnum::UI_Notice_Title);
        });
}
