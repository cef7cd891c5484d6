/*
 * Runs one detail popup for either a plane or a bullet, as its kind decides. Initialize reads the
 * item's row from the registry into row_, fills the labels and preview, and lets ShowPrice choose
 * the button. Both buttons lead to BuyPlane, which settles the price in coins, ad points or one
 * watched ad and then calls Obtain. Obtain records the item and sets bIsBuy, and Update closes the
 * popup through ClickBackBtn once the effect stops. Bind must come first, since the other methods
 * use the objects it finds.
 */
#include "screens/SkinDetailPopup.h"

#include <cmath>

#include "base/Format.h"
#include "base/Log.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "platform/GameObject.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "player/UserDataManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/CustomUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ScreenServices.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "services/AnalyticsManager.h"

namespace {
const UserData* Record() {
    const UserDataManager* user = UserDataManager::Instance();
    return user ? &user->GetUserData() : nullptr;
}

int32_t AdPoints() {
    const UserData* record = Record();
    return record ? record->RewardAdsCount : 0;
}

void NoAdsNotice() {
    NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1, ConstStringEnum::UI_Notice_Title);
}

// Counts on from UI_Customize_Plane_01, so group 1 gives that name and group 3 the one two places
// later. The page names must stay consecutive in the enum, and the caller checks that the group is
// from 1 to 6.
ConstStringEnum PlanePageName(int32_t group) {
    return static_cast<ConstStringEnum>(static_cast<int32_t>(ConstStringEnum::UI_Customize_Plane_01) + group - 1);
}
}  // namespace

// Both price buttons share one handler because BuyPlane decides from the item's row, not from the
// button pressed.
void SkinDetailPopup::Bind(platform::GameObject* root) {
    root_ = root;
    black_ = screens::Child(root, "Black");
    coinButton_ = screens::Child(root, "Popup/CoinButton");
    adButton_ = screens::Child(root, "Popup/AdButton");
    locked_ = screens::Child(root, "Popup/Locked");
    effectObject_ = screens::Child(root, "Popup/BuyEffect");
    effect_ = effectObject_ ? effectObject_->GetComponent<platform::ParticleBurst>() : nullptr;
    picture_ = screens::SpriteAt(root, "Popup/Picture");
    screens::OnClick(root, "Popup/CoinButton", [this] { BuyPlane(); });
    screens::OnClick(root, "Popup/AdButton", [this] { BuyPlane(); });
    screens::OnClick(root, "Popup/BackButton", [this] { ClickBackBtn(); });
}

UIManager::eUIState SkinDetailPopup::State() const {
    return kind_ == Kind::Plane ? UIManager::eUIState_PlaneDetail : UIManager::eUIState_BulletDetail;
}

// Copies the plane's or bullet's spec into one common Row, so the rest of the popup need not ask
// which table it came from. Without a registry or a matching id, `found` stays false and BuyPlane
// refuses to sell.
SkinDetailPopup::Row SkinDetailPopup::Lookup(int32_t id) const {
    Row row;
    GameInstance* registry = GameInstance::TryInstance();
    if (!registry) return row;
    if (kind_ == Kind::Plane) {
        if (const CustomizeSpecPlane* spec = registry->customizeSpecPlaneManager().FindSpecById(id)) {
            // The values are placed by position and must follow the order of Row's fields; two
            // swapped int32_t fields would still compile.
            row = {true,           spec->CostType,      spec->CostValue,      spec->Sprite,
                   spec->GroupID,  spec->ShootingPower, spec->ShootingSpeed,  spec->MovementSpeed,
                   spec->ShieldCoolTime, spec->CoinBonus};
        }
    } else if (const CustomizeSpecBullet* spec = registry->customizeSpecBulletManager().FindSpecById(id)) {
        row = {true, spec->CostType, spec->CostValue, spec->Sprite, spec->GroupID, 0, 0, 0, 0, 0};
    }
    return row;
}

// Either the spec manager or the player's data can make an item owned. While one of the two
// singletons is missing the answer is false, so false doesn't prove that the item is still to be
// had.
bool SkinDetailPopup::Owned() const {
    const DataManager* data = DataManager::Instance();
    GameInstance* registry = GameInstance::TryInstance();
    if (!data || !registry) return false;
    if (kind_ == Kind::Plane)
        return registry->customizeSpecPlaneManager().FindUnlockByID(nID) || data->IsPlaneAvailable(nID);
    return registry->customizeSpecBulletManager().FindUnlockByID(nID) || data->IsBulletAvailable(nID);
}

bool SkinDetailPopup::FreeOffer() const {
    const UserData* record = Record();
    return isGift || (record && record->TodayFreeSkin == nID);
}

// Also serves as the refresh after a watched ad. isGift, nID and row_ are set first because Owned,
// FreeOffer and ShowPrice read them further down.
void SkinDetailPopup::Initialize(int32_t id, bool fromLimitGift) {
    isGift = fromLimitGift;
    nID = id;
    row_ = Lookup(id);
    if (!row_.found) Log::Warning("[SkinDetailPopup] no {0} row has the id {1}", kind_ == Kind::Plane ? "plane" : "bullet", id);
    UIManager* ui = UIManager::Instance();
    screens::Show(root_, true);
    ui->ShowBlackBG(black_, true, screens::kDimAlpha);
    // A refresh of a popup that is already in front skips OpenPopup, so it isn't opened twice for
    // the single ClosePopup in Hide.
    if (!open_ || ui->NowState() != State()) ui->OpenPopup(State(), root_);
    open_ = true;
    if (picture_) picture_->spriteName = row_.sprite;

    const DataManager* data = DataManager::Instance();
    GameInstance* registry = GameInstance::TryInstance();
    if (kind_ == Kind::Plane) {
        if (row_.group >= 1 && row_.group <= 6)
            screens::SetText(screens::LabelAt(root_, "Popup/PageLabel"), screens::Text(PlanePageName(row_.group)));
        // The same level numbers the play screen shows for a run's start.
        screens::SetText(screens::LabelAt(root_, "Popup/Power"),
                         Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Power), row_.power));
        // A shorter shooting interval gives a higher level, one level for each 0.01 below 0.275,
        // with the fraction cut off. 0.275 gives 1; 0.24 gives 3.5 + 1 = 4.5, shown as 4.
        screens::SetText(screens::LabelAt(root_, "Popup/Speed"),
                         Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Speed),
                                static_cast<int32_t>((0.275f - row_.shootingSpeed) / 0.01f + 1.0f)));
        // The plane's strong point: its own shield, its coin bonus, else how far it moves.
        std::string trait;
        // Only one trait is shown, and the first that applies wins: a plane with both a shield and
        // a coin bonus shows the shield. The movement level grows by one for each 0.05 above 1.0,
        // so 1.1 gives 2 + 1 = 3.
        if (row_.shieldCoolTime > 0)
            trait = Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Shield), static_cast<int32_t>(std::lround(row_.shieldCoolTime)));
        else if (row_.coinBonus > 0)
            trait = Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Coin), row_.coinBonus);
        else
            trait = Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Move),
                           static_cast<int32_t>(std::lround((row_.movementSpeed - 1.0f) / 0.05f)) + 1);
        screens::SetText(screens::LabelAt(root_, "Popup/Trait"), std::move(trait));
        // The preview: the selected bullet over the plane.
        const std::string& bullet = registry && data ? registry->customizeSpecBulletManager().FindSpriteById(data->nSelectBulletId)
                                                     : std::string();
        for (const char* shot : {"Popup/Preview/Shot1", "Popup/Preview/Shot2", "Popup/Preview/Shot3"})
            if (auto* sprite = screens::SpriteAt(root_, shot)) sprite->spriteName = bullet;
    } else if (registry && data) {
        // The preview: the selected plane that would fire this bullet.
        if (auto* sprite = screens::SpriteAt(root_, "Popup/Preview/Plane"))
            sprite->spriteName = registry->customizeSpecPlaneManager().FindSpriteById(data->nSelectPlaneId);
    }
    ShowPrice();
    bIsBuy = false;
    screens::Show(effectObject_, false);
    CustomUIManager::Instance()->ShowBackground(false);
    Log::Notice("[SkinDetailPopup] {0} {1}{2}", kind_ == Kind::Plane ? "plane" : "bullet", id, isGift ? " (gift)" : "");
}

// The order of the tests matters: ownership hides any price, and a free offer replaces the item's
// normal cost. BuyPlane tests in the same order, so what the button says and what a press does
// must be changed together.
void SkinDetailPopup::ShowPrice() {
    bool coin = false, ad = false;
    std::string adText;
    if (Owned()) {
        // Owned from the start (sold for real money, VIP) or already obtained: no price to show.
    } else if (FreeOffer()) {
        ad = true;
        adText = screens::Text(ConstStringEnum::UI_Shop_Free);
    } else if (row_.costType == CostType::Coin) {
        coin = true;
    } else if (row_.costType == CostType::Ad) {
        ad = true;
        // Points held against points needed: with 3 points and a price of 5 the label reads "3/5".
        adText = Format("{0}/{1}", AdPoints(), row_.costValue);
    }
    screens::Show(coinButton_, coin);
    screens::Show(adButton_, ad);
    // No way to obtain it here (an achievement's item): the lock says so.
    screens::Show(locked_, !coin && !ad && !Owned());
    if (coin) {
        screens::SetText(screens::LabelAt(coinButton_, "Label"), screens::Text(ConstStringEnum::UI_Customize_Buy));
        screens::SetText(screens::LabelAt(coinButton_, "Price"), std::to_string(row_.costValue));
    }
    if (ad) screens::SetText(screens::LabelAt(adButton_, "Label"), adText);
}

// Each path must settle the price before it reaches Obtain, which charges nothing itself. An item
// without a row is refused here, since its default cost would be 0 coins.
void SkinDetailPopup::BuyPlane() {
    if (!open_ || bIsBuy || Owned() || !row_.found) return;
    DataManager* data = DataManager::Instance();
    if (!data) return;
    if (FreeOffer()) {
        // The reward callback runs after the ad, when the popup may have closed or the item may
        // have been obtained, so both are tested again.
        screens::ShowRewardAds([this] { if (open_ && !Owned()) Obtain(); }, NoAdsNotice);
        return;
    }
    if (row_.costType == CostType::Coin) {
        if (!data->UseCoin(row_.costValue)) {
            NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoCoin, 1, ConstStringEnum::UI_Notice_Title);
            return;
        }
        Obtain();
        return;
    }
    if (row_.costType != CostType::Ad) return;
    if (kind_ == Kind::Bullet) {
        // Bullets spend the points when they cover the price, else earn one more, with no daily limit.
        if (data->UseAdsCounter(row_.costValue)) Obtain();
        else WatchForPoint();
        return;
    }
    // Planes differ from bullets here: with too few points, the day's count of plane ads is
    // checked first. After 10 counted ads the next press only shows the limit notice; with enough
    // points the limit plays no part.
    if (AdPoints() < row_.costValue) {
        if (data->GetTodayPlayData().nSkinRewardAdsCount() >= kCustomizeAdViewCountPerDay) {
            NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Customize_Ads_Limit, 1, ConstStringEnum::UI_Notice_Title);
            return;
        }
        WatchForPoint();
        return;
    }
    if (data->UseAdsCounter(row_.costValue)) Obtain();
}

// Earns one step towards an ad price without obtaining the item; the player presses again once the
// points suffice.
void SkinDetailPopup::WatchForPoint() {
    const Kind kind = kind_;
    screens::ShowRewardAds(
        [this, kind] {
            // The watched ad is counted even if the popup has closed meanwhile; only the refresh
            // needs it open. Plane ads also raise the daily count that BuyPlane checks.
            DataManager* data = DataManager::Instance();
            if (!data) return;
            data->AddAdsShowCounter();
            if (kind == Kind::Plane) data->GetTodayPlayData().IncreaseSkinRewardAdsCount();
            // The counter label shows the new points.
            if (open_) Initialize(nID, false);
        },
        NoAdsNotice);
}

// The common end of the free, coin and ad paths. It records the item by kind, hides both buttons
// and starts the effect.
void SkinDetailPopup::Obtain() {
    DataManager* data = DataManager::Instance();
    if (!data) return;
    if (kind_ == Kind::Plane) data->AddUnlockPlane(nID);
    else data->AddUnlockBullet(nID);
    // Blocks further presses in BuyPlane and tells Update to close the popup when the effect is
    // over.
    bIsBuy = true;
    screens::Show(coinButton_, false);
    screens::Show(adButton_, false);
    screens::Show(effectObject_, true);
    if (effect_) effect_->Play();
    if (kind_ == Kind::Plane) {
        AnalyticsManager::SendUnlockPlane(nID);
        SoundManager::Instance()->PlaySFX(SoundManager::eSFX_PlaneGet);
    } else {
        AnalyticsManager::SendUnlockBullet(nID);
        SoundManager::Instance()->PlaySFX(SoundManager::eSFX_BulletGet);
    }
    Log::Notice("[SkinDetailPopup] obtained {0}", nID);
}

void SkinDetailPopup::Update() {
    if (!open_ || !bIsBuy) return;
    // Without an effect component nothing is waited for, and the popup closes on the next Update
    // after Obtain.
    if (effect_ && effect_->IsPlaying()) return;
    bIsBuy = false;
    ClickBackBtn();
}

void SkinDetailPopup::ClickBackBtn() {
    if (!open_) return;
    // Kept in a local because Hide clears isGift, which decides where the player returns to.
    const bool gift = isGift;
    Hide();
    if (gift) {
        TitleUIManager::Instance()->Initialize();
        return;
    }
    CustomUIManager::Instance()->AfterDetailClosed(kind_ == Kind::Plane);
}

// May be called on a closed popup, as the title does on each opening. ClosePopup runs only if the
// popup was open, so the UI manager isn't told twice about one closing.
void SkinDetailPopup::Hide() {
    const bool wasOpen = open_;
    open_ = false;
    bIsBuy = false;
    isGift = false;
    screens::Show(effectObject_, false);
    screens::Show(root_, false);
    UIManager* ui = UIManager::Instance();
    ui->ShowBlackBG(black_, false, screens::kDimAlpha);
    if (wasOpen) ui->ClosePopup(State());
}
