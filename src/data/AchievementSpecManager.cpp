/*
 * Loads the achievement rows and filters them by kind of progress with a scan of the whole list; a
 * kind that no row watches gives an empty list.
 */
#include "data/AchievementSpecManager.h"

std::unique_ptr<AchievementSpecManager> AchievementSpecManager::Create() {
    auto manager = std::make_unique<AchievementSpecManager>();
    manager->Initialize();
    return manager;
}

void AchievementSpecManager::Initialize() { specList = SpecManager<AchievementSpec>(TablePath).GetAllSpecList(); }

SpecList<AchievementSpec> AchievementSpecManager::FindSpecsByAchievementType(AchievementType type) const {
    SpecList<AchievementSpec> result;
    for (const auto& row : specList) {
        if (row->ConditionType == type) result.push_back(row);
    }
    return result;
}
