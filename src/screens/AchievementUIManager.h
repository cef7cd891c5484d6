#pragma once
// The achievements popup: every row of the achievement table with what it asks (kind and threshold)
// and whether the signed-in player has completed it, nine to a page. Opened from the settings screen.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Singleton.h"
#include "services/GameServices.h"

class AchievementUIManager : public Singleton<AchievementUIManager> {
public:
    static constexpr int32_t kRowsPerPage = 9;

    // Opens on the first page and loads the player's achievements.
    void Initialize();
    void ClickCloseBtn();
    void ClickPrevBtn();
    void ClickNextBtn();
    void Hide();

    bool IsShown() const;
    platform::GameObject* Root() const { return objAchievementUI; }
    // The table row's id and whether it shows as completed (tests read it), in table order.
    struct Shown {
        std::string id;
        bool completed = false;
    };
    std::vector<Shown> ShownRows() const;
    bool Loaded() const { return loaded_; }

    void Awake() override;

private:
    void OnLoaded(std::optional<std::vector<ServicesAchievement>> list);
    void ShowPage();
    int32_t RowCount() const;
    int32_t PageCount() const;
    bool Completed(const std::string& id) const;

    platform::GameObject* objAchievementUI = nullptr;
    std::vector<ServicesAchievement> list_;
    bool loaded_ = false;
    bool failed_ = false;
    int32_t page_ = 0;
    uint64_t request_ = 0;
};
