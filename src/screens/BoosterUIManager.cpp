/*
 * Shows the boosters as rows and sells their levels. Awake binds each BoosterItem to its row
 * object once; Show hides the title, switches the UI state and fills the rows from the booster
 * table. A click on a row's button goes to BoosterItem, which asks BoosterManager for the upgrade
 * and, when it succeeds, fills itself again from the new level. The back button returns to the
 * title and leaves the booster state.
 */
#include "screens/BoosterUIManager.h"

#include "base/Format.h"
#include "base/Log.h"
#include "data/BoosterSpecManager.h"
#include "data/records/BoosterSpec.h"
#include "gameplay/BoosterManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/CoinUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AnalyticsManager.h"

void BoosterItem::Bind(platform::GameObject* row) {
    row_ = row;
    LockedSprite = screens::Child(row, "Locked");
    IconSprite = screens::Child(row, "Icon");
    BoosterLabel = screens::LabelAt(row, "Description");
    BoosterLevelLabel = screens::LabelAt(row, "Level");
    UpgradeButton = screens::Child(row, "UpgradeButton");
    ButtonLabel = screens::LabelAt(row, "UpgradeButton/Label");
    CostLabel = screens::LabelAt(row, "UpgradeButton/Cost");
    // The handler keeps this item's address, so an item must stay where it is after Bind; the
    // fixed array in BoosterUIManager sees to that.
    screens::OnClick(row, "UpgradeButton", [this] { OnClicked_UpgradeButton(); });
}

void BoosterItem::Initialize(const BoosterSpec& s) {
    // Only the address is kept, and the click handler reads it later, so the record must outlive
    // its use by this row.
    spec = &s;
    const BoosterManager* boosters = BoosterManager::Instance();
    const BoosterEffectType type = s.EffectType;
    level = boosters ? boosters->GetBoosterLevel(type) : 0;
    // Without a booster manager the row falls back to a locked booster with the table's price for
    // level 1.
    costValue = boosters ? boosters->GetNextLevelCost(type) : BoosterSpecManager::CostValueAt(s, 1);
    // A locked booster (level 0) shows what level 1 would give, since level 0 has no effect value
    // to show.
    const float value = level >= 1 ? BoosterSpecManager::EffectValueAt(s, level) : BoosterSpecManager::EffectValueAt(s, 1);
    if (auto* icon = IconSprite ? IconSprite->GetComponent<platform::Sprite>() : nullptr) icon->spriteName = s.IconSprite;
    screens::SetText(CostLabel, Format("{0:n0}", costValue));
    screens::Show(UpgradeButton, true);
    isLocked = level == 0;
    if (level >= 1) {
        screens::SetText(BoosterLevelLabel, Format("LV {0}", level));
        if (level >= BoosterManager::BoosterMaxLevel) {
            // Effect values are fractions and the texts show percent: 0.25 becomes 25. At the
            // highest level there is no next value to name, so the default text is used and the
            // button goes.
            screens::SetText(BoosterLabel, Format(screens::Text(s.DefaultStringID), value * 100.0f));
            screens::Show(UpgradeButton, false);
        } else {
            const float next = BoosterSpecManager::EffectValueAt(s, level + 1);
            screens::SetText(BoosterLabel, Format(screens::Text(s.UpgradeStringID), value * 100.0f, next * 100.0f));
            screens::SetButtonSprites(UpgradeButton, upgradeButtonNormalSprite, upgradeButtonPressedSprite);
        }
        screens::Show(LockedSprite, false);
        screens::Show(IconSprite, true);
        screens::SetText(ButtonLabel, screens::Text(ConstStringEnum::UI_Booster_Upgrade));
    } else {
        screens::SetText(BoosterLevelLabel, "");
        screens::SetButtonSprites(UpgradeButton, unlockButtonNormalSprite, unlockButtonPressedSprite);
        screens::Show(LockedSprite, true);
        screens::Show(IconSprite, false);
        screens::SetText(BoosterLabel, Format(screens::Text(s.DefaultStringID), value * 100.0f));
        screens::SetText(ButtonLabel, screens::Text(ConstStringEnum::UI_Booster_Unlock));
    }
}

void BoosterItem::OnClicked_UpgradeButton() {
    BoosterManager* boosters = BoosterManager::Instance();
    if (!spec || !boosters || level >= BoosterManager::BoosterMaxLevel) return;
    // Initialize overwrites level further down, so the old one is kept here: 0 means this purchase
    // unlocked the booster, which has its own sound.
    const int32_t before = level;
    if (!boosters->UpgradeBooster(spec->EffectType)) {
        // Too few coins: the player hears why rather than nothing happening.
        NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoCoin, 1, ConstStringEnum::UI_Notice_Title);
        return;
    }
    SoundManager::Instance()->PlaySFX(before == 0 ? SoundManager::eSFX_BoosterUnlock : SoundManager::eSFX_BoosterUpgrade);
    // Reads level, price and texts again from the manager. It has to run before the analytics call
    // and the log line, which both report the new level.
    Initialize(*spec);
    AnalyticsManager::SendUpgradeBooster(spec->UniqueID, level);
    Log::Notice("[BoosterItem] {0} upgraded to {1}", EnumName(spec->EffectType), level);
}

void BoosterUIManager::Awake() {
    BodyObject = &screens::LoadScreen("Booster", &gameObject(), false);
    objBlackUI = screens::Child(BodyObject, "Black");
    // The row objects count from 1 and the array from 0, so Item1 belongs to Items[0].
    for (int i = 0; i < kItems; ++i) Items[static_cast<size_t>(i)].Bind(screens::Child(BodyObject, Format("Items/Item{0}", i + 1)));
    screens::OnClick(BodyObject, "BackButton", [this] { OnClicked_BackButton(); });
}

bool BoosterUIManager::IsShown() const { return screens::IsShown(BodyObject); }

void BoosterUIManager::Initialize() {
    screens::SetText(screens::LabelAt(BodyObject, "Title"), screens::Text(ConstStringEnum::UI_Booster_Title));
    screens::Show(BodyObject, false);
}

void BoosterUIManager::Show() {
    LoadingUIManager::Instance()->HideRoot();
    TitleUIManager::Instance()->HideTitleUI();
    TitleUIManager::Instance()->ShowCommonTitle(false);
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
    UIManager* ui = UIManager::Instance();
    ui->ShowBlackBG(objBlackUI, true, screens::kDimAlpha);
    ui->SetNowState(UIManager::eUIState_Booster);
    screens::Show(BodyObject, true);
    screens::SetText(screens::LabelAt(BodyObject, "Title"), screens::Text(ConstStringEnum::UI_Booster_Title));
    if (GameInstance* registry = GameInstance::TryInstance()) {
        const auto& specs = registry->boosterSpecManager().GetAllSpecs();
        // Stops at the shorter of the two lists, so neither extra rows nor extra table entries are
        // read past the end.
        for (size_t i = 0; i < Items.size() && i < specs.size(); ++i) Items[i].Initialize(*specs[i]);
    }
    Log::Notice("[BoosterUIManager] Show");
}

void BoosterUIManager::Hide() { screens::Show(BodyObject, false); }

void BoosterUIManager::OnClicked_BackButton() {
    // A click or back key that arrives after the screen has closed must not start the title a
    // second time.
    if (!IsShown()) return;
    Hide();
    TitleUIManager::Instance()->Initialize();
    UIManager::Instance()->LeaveState(UIManager::eUIState_Booster);
}
