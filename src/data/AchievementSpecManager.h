#pragma once
// The achievement table: which kind of progress, at which threshold, unlocks which online achievement.
#include <memory>
#include <string_view>

#include "data/SpecManager.h"
#include "data/records/AchievementSpec.h"

class AchievementSpecManager {
public:
    static constexpr std::string_view TablePath = "AchievementSpec_Data";

    static std::unique_ptr<AchievementSpecManager> Create();
    void Initialize();

    // Every row watching `type`, in table order (rows without an online id belong at the end of their kind).
    SpecList<AchievementSpec> FindSpecsByAchievementType(AchievementType type) const;

    SpecList<AchievementSpec> specList;
};
