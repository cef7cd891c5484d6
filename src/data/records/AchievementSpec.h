#pragma once
// One row of "AchievementSpec_Data": a kind of progress, a threshold and the achievement it unlocks.
#include <cstdint>
#include <string>

#include "data/Enums.h"
#include "data/FieldTable.h"

struct AchievementSpec {
    int32_t UniqueID = 0;
    AchievementType ConditionType = AchievementType{};  // an empty cell leaves 0 (AdventurePlayCount)
    int32_t ConditionValue = 0;                         // due when the reported value is at least this
    std::string GoogleAchievementID;                    // game-services id of the achievement
    std::string AppleAchievementID;                     // carried
};

template <>
struct FieldTable<AchievementSpec> {
    static constexpr std::string_view Name = "AchievementSpec";
    static constexpr FieldDef<AchievementSpec> Fields[] = {
        SV_FIELD(AchievementSpec, UniqueID),
        SV_FIELD(AchievementSpec, ConditionType),
        SV_FIELD(AchievementSpec, ConditionValue),
        SV_FIELD(AchievementSpec, GoogleAchievementID),
        SV_FIELD(AchievementSpec, AppleAchievementID),
    };
};
