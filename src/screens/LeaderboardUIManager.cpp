/*
 * Shows the ranking as pages of rows in a popup, fed by one asynchronous request for each opening.
 * Initialize clears the old result, draws the loading state and asks the platform service;
 * OnLoaded stores the answer and draws again. ShowPage rebuilds the whole popup from rows_, own_,
 * loaded_, failed_ and page_, so a change to those fields becomes visible only after calling it.
 * request_ numbers the openings, so that a late answer cannot fill a newer one.
 */
#include "screens/LeaderboardUIManager.h"

#include <algorithm>
#include <string>

#include "base/Format.h"
#include "base/Log.h"
#include "platform/Widgets.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"
#include "services/SocialManager.h"

namespace {
// The player's own row stands out from the others in gold.
constexpr platform::Color kRowColour{1, 1, 1, 1};
constexpr platform::Color kOwnRowColour{1.0f, 0.85f, 0.45f, 1};
}  // namespace

void LeaderboardUIManager::Awake() {
    objLeaderboardUI = &screens::LoadScreen("Leaderboard", &gameObject(), false);
    screens::OnClick(objLeaderboardUI, "Popup/CloseButton", [this] { ClickCloseBtn(); });
    screens::OnClick(objLeaderboardUI, "Popup/PrevButton", [this] { ClickPrevBtn(); });
    screens::OnClick(objLeaderboardUI, "Popup/NextButton", [this] { ClickNextBtn(); });
}

bool LeaderboardUIManager::IsShown() const { return screens::IsShown(objLeaderboardUI); }

void LeaderboardUIManager::Hide() {
    // ClosePopup must match an OpenPopup, so a second Hide does nothing.
    if (!IsShown()) return;
    screens::Show(objLeaderboardUI, false);
    UIManager::Instance()->ClosePopup(UIManager::eUIState_Leaderboard);
}

void LeaderboardUIManager::Initialize() {
    rows_.clear();
    own_.reset();
    loaded_ = failed_ = false;
    page_ = 0;
    UIManager::Instance()->OpenPopup(UIManager::eUIState_Leaderboard, objLeaderboardUI);
    screens::Show(objLeaderboardUI, true);
    screens::SetText(screens::LabelAt(objLeaderboardUI, "Popup/Title"), screens::Text(ConstStringEnum::UI_Setting_Leaderboard));
    // With loaded_ still false this first drawing shows the loading text and hides the rows until
    // OnLoaded draws again.
    ShowPage();
    const uint64_t request = ++request_;
    Log::Notice("[LeaderboardUIManager] Initialize");
    GameServices* platform = SocialManager::Platform();
    if (!platform) {
        // Without a platform service the popup goes straight to the failed state, through the same
        // path as a failed answer.
        OnLoaded(std::nullopt, std::nullopt);
        return;
    }
    // The answer may come after the screen is gone, so the callback holds a weak reference instead
    // of this.
    platform::WeakRef<LeaderboardUIManager> self = WeakAs<LeaderboardUIManager>();
    platform->LoadLeaderboard(SocialManager::LeaderboardId(), kTop,
                              [self, request](std::optional<std::vector<ServicesRankRow>> rows, std::optional<ServicesRank> own) {
                                  LeaderboardUIManager* screen = self.Get();
                                  if (screen && request == screen->request_) screen->OnLoaded(std::move(rows), own);
                              });
}

// A missing list means the request failed, while an empty one means that there are no scores yet;
// ShowPage gives each its own text.
void LeaderboardUIManager::OnLoaded(std::optional<std::vector<ServicesRankRow>> rows, std::optional<ServicesRank> own) {
    loaded_ = true;
    failed_ = !rows.has_value();
    rows_ = rows ? std::move(*rows) : std::vector<ServicesRankRow>{};
    if (rows_.size() > static_cast<size_t>(kTop)) rows_.resize(kTop);
    own_ = own;
    ShowPage();
}

int32_t LeaderboardUIManager::PageCount() const {
    // Rounds up, so 23 rows give (23 + 9) / 10 = 3 pages. No rows still count as one page, which
    // keeps the clamp in ShowPage and the wrap in the buttons valid.
    return std::max<int32_t>(1, (static_cast<int32_t>(rows_.size()) + kRowsPerPage - 1) / kRowsPerPage);
}

void LeaderboardUIManager::ShowPage() {
    platform::GameObject* popup = screens::Child(objLeaderboardUI, "Popup");
    // The conditional makes a temporary string, and binding it to the reference keeps it alive to
    // the end of the method.
    const std::string& name = SocialManager::Platform() ? SocialManager::Platform()->PlayerName() : std::string();
    // The status line stands where the rows are while there are none.
    std::string status;
    if (!loaded_) status = screens::Text(ConstStringEnum::UI_GameServices_Loading);
    else if (failed_) status = screens::Text(ConstStringEnum::UI_GameServices_LoadFailed);
    else if (rows_.empty()) status = screens::Text(ConstStringEnum::UI_Leaderboard_NoScore);
    screens::Show(screens::Child(popup, "Status"), !status.empty());
    screens::SetText(screens::LabelAt(popup, "Status"), status);
    std::string mine;
    if (own_) mine = Format(screens::Text(ConstStringEnum::UI_Leaderboard_Mine), own_->rank, own_->score);
    else if (loaded_ && !failed_) mine = screens::Text(ConstStringEnum::UI_Leaderboard_NoScore);
    screens::SetText(screens::LabelAt(popup, "Mine"), mine);

    // The row count may have changed since page_ was set, so it is brought back into range before
    // it is used as an index.
    page_ = std::clamp(page_, 0, PageCount() - 1);
    for (int32_t i = 0; i < kRowsPerPage; ++i) {
        platform::GameObject* row = screens::Child(popup, Format("Rows/Row{0}", i + 1));
        // Row i of the page, counted from 0: on page_ 2 the fourth row shows entry 2 * 10 + 3 =
        // 23. Past the last entry the row is hidden.
        const size_t at = static_cast<size_t>(page_ * kRowsPerPage + i);
        const bool shown = at < rows_.size();
        screens::Show(row, shown);
        if (!shown) continue;
        const ServicesRankRow& entry = rows_[at];
        screens::SetText(screens::LabelAt(row, "Rank"), Format("{0}", entry.rank));
        screens::SetText(screens::LabelAt(row, "Name"), entry.name);
        screens::SetText(screens::LabelAt(row, "Score"), Format("{0:n0}", entry.score));
        // Rank and name must both match, since either alone could belong to another player. An
        // empty player name matches no row.
        const bool own = own_ && own_->rank == entry.rank && !name.empty() && entry.name == name;
        if (auto* sprite = row ? row->GetComponent<platform::Sprite>() : nullptr) sprite->colour = own ? kOwnRowColour : kRowColour;
    }
    const bool paged = PageCount() > 1;
    screens::Show(screens::Child(popup, "PrevButton"), paged);
    screens::Show(screens::Child(popup, "NextButton"), paged);
    screens::SetText(screens::LabelAt(popup, "Page"), paged ? Format("{0}/{1}", page_ + 1, PageCount()) : std::string());
}

void LeaderboardUIManager::ClickPrevBtn() {
    // Paging wraps round: back from the first page leads to the last, and ClickNextBtn does the
    // reverse.
    page_ = page_ > 0 ? page_ - 1 : PageCount() - 1;
    ShowPage();
}

void LeaderboardUIManager::ClickNextBtn() {
    page_ = page_ + 1 < PageCount() ? page_ + 1 : 0;
    ShowPage();
}

void LeaderboardUIManager::ClickCloseBtn() {
    if (!IsShown()) return;
    // A new number makes the callback of a request still under way drop its answer.
    ++request_;
    Hide();
}
