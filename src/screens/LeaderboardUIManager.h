#pragma once
// The leaderboard popup: the best 50 scores, ten to a page, and the player's own rank. Opened over
// the result and settings screens when signed in; the back key or the close button closes it.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Singleton.h"
#include "services/GameServices.h"

class LeaderboardUIManager : public Singleton<LeaderboardUIManager> {
public:
    static constexpr int32_t kTop = 50;
    static constexpr int32_t kRowsPerPage = 10;

    // Opens on the first page and asks for the board.
    void Initialize();
    void ClickCloseBtn();
    void ClickPrevBtn();
    void ClickNextBtn();
    void Hide();

    bool IsShown() const;
    platform::GameObject* Root() const { return objLeaderboardUI; }
    // What arrived (tests and the screenshots read it).
    const std::vector<ServicesRankRow>& Rows() const { return rows_; }
    const std::optional<ServicesRank>& Own() const { return own_; }
    bool Loaded() const { return loaded_; }

    void Awake() override;

private:
    void OnLoaded(std::optional<std::vector<ServicesRankRow>> rows, std::optional<ServicesRank> own);
    void ShowPage();
    int32_t PageCount() const;

    platform::GameObject* objLeaderboardUI = nullptr;
    std::vector<ServicesRankRow> rows_;
    std::optional<ServicesRank> own_;
    bool loaded_ = false;
    bool failed_ = false;
    int32_t page_ = 0;
    uint64_t request_ = 0;  // answers to an earlier opening are dropped
};
