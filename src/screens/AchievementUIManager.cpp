/*
 * Fills the achievements popup by joining two sources: the achievement table decides which rows
 * exist and in what order, the platform's list which of them are completed. Awake loads the screen
 * that the other methods draw on. Initialize shows the last known list at once and asks for a
 * fresh one, whose answer arrives in OnLoaded. Both end in ShowPage, which redraws the popup from
 * list_, loaded_, failed_ and page_; the page buttons just move page_ and redraw.
 */
#include "screens/AchievementUIManager.h"

#include <algorithm>
#include <string>

#include "base/Format.h"
#include "base/Log.h"
#include "data/AchievementSpecManager.h"
#include "platform/Widgets.h"
#include "registry/GameInstance.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"
#include "services/AchievementManager.h"
#include "services/SocialManager.h"

namespace {
// Null while there is no game instance; the callers treat that like a table without rows.
const SpecList<AchievementSpec>* Table() {
    const GameInstance* registry = GameInstance::TryInstance();
    return registry ? &registry->achievementSpecManager().specList : nullptr;
}

// What a row asks, in the player's language: the kind of progress with its threshold.
std::string RowText(const AchievementSpec& row) {
    static const ConstStringEnum kTexts[] = {
        ConstStringEnum::UI_Achievement_AdventurePlayCount,  ConstStringEnum::UI_Achievement_AdventureStage,
        ConstStringEnum::UI_Achievement_AdventureBestScore,  ConstStringEnum::UI_Achievement_FeverTimeCount,
        ConstStringEnum::UI_Achievement_ItemCollectCount,    ConstStringEnum::UI_Achievement_CoinCollectCount,
        ConstStringEnum::UI_Achievement_PlaneUnlockCount,    ConstStringEnum::UI_Achievement_BulletUnlockCount,
        ConstStringEnum::UI_Achievement_BoosterUpgradeCount,
    };
    // The kind is used as an index, so the order of kTexts must follow the values of
    // ConditionType. A kind outside 0 to 8 shows the bare threshold instead of reading past the
    // array.
    const auto kind = static_cast<int32_t>(row.ConditionType);
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kTexts))) return Format("{0}", row.ConditionValue);
    return Format(screens::Text(kTexts[kind]), row.ConditionValue);
}
}  // namespace

void AchievementUIManager::Awake() {
    objAchievementUI = &screens::LoadScreen("Achievement", &gameObject(), false);
    screens::OnClick(objAchievementUI, "Popup/CloseButton", [this] { ClickCloseBtn(); });
    screens::OnClick(objAchievementUI, "Popup/PrevButton", [this] { ClickPrevBtn(); });
    screens::OnClick(objAchievementUI, "Popup/NextButton", [this] { ClickNextBtn(); });
}

bool AchievementUIManager::IsShown() const { return screens::IsShown(objAchievementUI); }

void AchievementUIManager::Hide() {
    // Keeps a second Hide from closing the popup state again.
    if (!IsShown()) return;
    screens::Show(objAchievementUI, false);
    UIManager::Instance()->ClosePopup(UIManager::eUIState_Achievement);
}

void AchievementUIManager::Initialize() {
    // What was loaded last shows at once; the fresh list replaces it when it arrives.
    const auto& known = AchievementManager::currentAchievementList();
    list_ = known ? *known : std::vector<ServicesAchievement>{};
    loaded_ = known.has_value();
    failed_ = false;
    page_ = 0;
    UIManager::Instance()->OpenPopup(UIManager::eUIState_Achievement, objAchievementUI);
    screens::Show(objAchievementUI, true);
    screens::SetText(screens::LabelAt(objAchievementUI, "Popup/Title"), screens::Text(ConstStringEnum::UI_Setting_Achievement));
    ShowPage();
    // Each opening takes a new number. An answer that carries an older one, because the popup was
    // closed or opened again meanwhile, is dropped in the lambda below.
    const uint64_t request = ++request_;
    Log::Notice("[AchievementUIManager] Initialize");
    GameServices* platform = SocialManager::Platform();
    // Without a platform the load counts as failed at once, so the popup does not stay on its
    // loading text.
    if (!platform) {
        OnLoaded(std::nullopt);
        return;
    }
    // The answer may come after this object is gone, so the lambda holds a weak reference and
    // checks it before use.
    platform::WeakRef<AchievementUIManager> self = WeakAs<AchievementUIManager>();
    platform->LoadAchievements([self, request](std::optional<std::vector<ServicesAchievement>> list) {
        AchievementUIManager* screen = self.Get();
        if (screen && request == screen->request_) screen->OnLoaded(std::move(list));
    });
}

void AchievementUIManager::OnLoaded(std::optional<std::vector<ServicesAchievement>> list) {
    if (list) {
        list_ = std::move(*list);
        loaded_ = true;
        failed_ = false;
    } else if (!loaded_) {
        // A failed refresh is reported only when no list is held; otherwise the known list stays
        // on show.
        failed_ = true;
    }
    ShowPage();
}

bool AchievementUIManager::Completed(const std::string& id) const {
    return std::any_of(list_.begin(), list_.end(), [&id](const ServicesAchievement& a) { return a.id == id && a.completed; });
}

int32_t AchievementUIManager::RowCount() const {
    const SpecList<AchievementSpec>* table = Table();
    return table ? static_cast<int32_t>(table->size()) : 0;
}

// Rounds up: 20 rows give (20 + 8) / 9 = 3 pages. An empty table still gives 1, which keeps the
// clamp range in ShowPage valid.
int32_t AchievementUIManager::PageCount() const { return std::max<int32_t>(1, (RowCount() + kRowsPerPage - 1) / kRowsPerPage); }

std::vector<AchievementUIManager::Shown> AchievementUIManager::ShownRows() const {
    std::vector<Shown> shown;
    if (const SpecList<AchievementSpec>* table = Table()) {
        for (const auto& row : *table) {
            // A row without an id is kept as not completed, so the result has one entry per table
            // row and ShowPage can use the same index for both.
            const std::string id = AchievementManager::AchievementId(*row);
            shown.push_back(Shown{id, !id.empty() && Completed(id)});
        }
    }
    return shown;
}

void AchievementUIManager::ShowPage() {
    platform::GameObject* popup = screens::Child(objAchievementUI, "Popup");
    const std::vector<Shown> shown = ShownRows();
    const int32_t done = static_cast<int32_t>(std::count_if(shown.begin(), shown.end(), [](const Shown& s) { return s.completed; }));
    std::string status;
    if (!loaded_ && !failed_) status = screens::Text(ConstStringEnum::UI_GameServices_Loading);
    else if (failed_) status = screens::Text(ConstStringEnum::UI_GameServices_LoadFailed);
    screens::Show(screens::Child(popup, "Status"), !status.empty());
    screens::SetText(screens::LabelAt(popup, "Status"), status);
    screens::SetText(screens::LabelAt(popup, "Count"),
                     loaded_ ? Format(screens::Text(ConstStringEnum::UI_Achievement_Count), done, static_cast<int32_t>(shown.size()))
                             : std::string());

    // Must come before the rows are drawn, as their table index is worked out from page_.
    page_ = std::clamp(page_, 0, PageCount() - 1);
    const SpecList<AchievementSpec>* table = Table();
    for (int32_t i = 0; i < kRowsPerPage; ++i) {
        platform::GameObject* row = screens::Child(popup, Format("Rows/Row{0}", i + 1));
        // On the second page (page_ 1) the third row (i 2) shows table entry 1 * 9 + 2 = 11. Row
        // objects past the end of the table are hidden.
        const size_t at = static_cast<size_t>(page_ * kRowsPerPage + i);
        const bool visible = loaded_ && table && at < table->size();
        screens::Show(row, visible);
        if (!visible) continue;
        const bool completed = shown[at].completed;
        screens::SetText(screens::LabelAt(row, "Text"), RowText(*(*table)[at]));
        screens::SetText(screens::LabelAt(row, "State"),
                         screens::Text(completed ? ConstStringEnum::UI_Achievement_Done : ConstStringEnum::UI_Achievement_NotDone));
        if (auto* icon = screens::SpriteAt(row, "Icon")) icon->spriteName = completed ? "icon_trophy" : "icon_star_empty";
        // A completed row is tinted green.
        if (auto* base = row->GetComponent<platform::Sprite>())
            base->colour = completed ? platform::Color{0.7f, 0.95f, 0.6f, 1} : platform::Color{1, 1, 1, 1};
    }
    const bool paged = PageCount() > 1;
    screens::Show(screens::Child(popup, "PrevButton"), paged);
    screens::Show(screens::Child(popup, "NextButton"), paged);
    screens::SetText(screens::LabelAt(popup, "Page"), paged ? Format("{0}/{1}", page_ + 1, PageCount()) : std::string());
}

void AchievementUIManager::ClickPrevBtn() {
    // Wraps round: from the first page to the last, as ClickNextBtn goes from the last to the
    // first.
    page_ = page_ > 0 ? page_ - 1 : PageCount() - 1;
    ShowPage();
}

void AchievementUIManager::ClickNextBtn() {
    page_ = page_ + 1 < PageCount() ? page_ + 1 : 0;
    ShowPage();
}

void AchievementUIManager::ClickCloseBtn() {
    if (!IsShown()) return;
    // Makes the answer still under way out of date, so it does not redraw a closed popup.
    ++request_;
    Hide();
}
