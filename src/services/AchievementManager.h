#pragma once
// Which online achievements to unlock, from the game's statistics and the achievement table: each
// update operation takes its statistic's value, unlocks every row of its kind that the value reaches
// (through SocialManager, signed in only), then refreshes the list loaded from the game services.
// Holds only static state.
#include <cstdint>
#include <optional>
#include <vector>

#include "data/SpecManager.h"
#include "data/records/AchievementSpec.h"
#include "services/GameServices.h"

class AchievementManager {
public:
    // The player's achievements as last loaded, or none before the first load (or since a switch).
    static const std::optional<std::vector<ServicesAchievement>>& currentAchievementList();
    static int32_t CurrentAchievedCount();
    // A load is under way.
    static bool isUpdatingAchievements();

    static void UpdatePlayCountAchievement(int32_t totalRuns);
    static void UpdateBestStageAchievement(int32_t stage);
    static void UpdateBestScoreAchievement(int64_t bestScore);
    static void UpdateFeverCountAchievement(int32_t totalFevers);
    static void UpdateAccumulatedItemAchievement(int32_t items);
    static void UpdateAccumulatedCoinAchievement(int64_t coins);
    static void UpdatePlaneCountAchievement(int32_t planesOwned);
    static void UpdateBulletCountAchievement(int32_t bulletsOwned);
    static void UpdateBoosterUpgradeAchievement(int32_t totalUpgrades);

    // Unlocks the rows (one kind, table order) whose threshold `value` reaches and that the loaded list
    // does not show completed; stops at the first such row without an id; nothing before a list is loaded.
    static void ReportAchievements(const SpecList<AchievementSpec>& rows, int64_t value);
    // Loads the list again when signed in and no load is under way; after a sign-in one second of game
    // time later (a timed task), else at once.
    static void UpdateCurrentAchievementStatus(bool afterAuthenticate);
    static void LoadAchievements();

    // Forgets the list (a switch of account); an answer still on its way is dropped.
    static void Reset();

    // The id a row's GoogleAchievementID stands for (the deployment setting; empty = none).
    static std::string AchievementId(const AchievementSpec& row);

private:
    static void Update(AchievementType type, int64_t value);
    static void OnAchievementsLoaded(uint64_t generation, std::optional<std::vector<ServicesAchievement>> list);
};
