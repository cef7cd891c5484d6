#pragma once
// One row of "StageSpec_Item": effect, amount, score and sound of one pick-up item.
#include <cstdint>
#include <string>

#include "data/Enums.h"
#include "data/FieldTable.h"

struct StageSpecItem {
    int32_t UniqueID = 0;                      // item id; item behaviour is keyed on it
    ::RewardType RewardType = ::RewardType{};  // carried; behaviour is keyed on the id
    float RewardValue = 0.0f;                  // amount of the effect (power, speed, lines, shields, coins, fever)
    float CollectScoreRatio = 0.0f;            // score ratio granted on collection
    std::string Sprite;                        // carried
    std::string CollectSound;                  // effect clip on collection
};

template <>
struct FieldTable<StageSpecItem> {
    static constexpr std::string_view Name = "StageSpecItem";
    static constexpr FieldDef<StageSpecItem> Fields[] = {
        SV_FIELD(StageSpecItem, UniqueID),          SV_FIELD(StageSpecItem, RewardType),
        SV_FIELD(StageSpecItem, RewardValue),       SV_FIELD(StageSpecItem, CollectScoreRatio),
        SV_FIELD(StageSpecItem, Sprite),            SV_FIELD(StageSpecItem, CollectSound),
    };
};
