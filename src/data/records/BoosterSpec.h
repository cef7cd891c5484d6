#pragma once
// One row of "CustomizeSpec_Booster": one booster, its texts, effect and the value and price of each level.
#include <cstdint>
#include <map>
#include <string>

#include "data/ConstStringEnum.h"
#include "data/Enums.h"
#include "data/FieldTable.h"

struct BoosterSpec {
    int32_t UniqueID = 0;                      // booster id (named in the analytics event)
    ConstStringEnum DefaultStringID{};        // text of the current value; one argument, value x 100
    ConstStringEnum UpgradeStringID{};        // text of an upgrade; current and next value x 100
    ConstStringEnum MessageStringID{};        // notice shown when the booster fires in a run
    BoosterEffectType EffectType{};           // the effect; unique per row
    // Effect value at each level.
    float EffectValue_Lv1 = 0.0f;
    float EffectValue_Lv2 = 0.0f;
    float EffectValue_Lv3 = 0.0f;
    float EffectValue_Lv4 = 0.0f;
    float EffectValue_Lv5 = 0.0f;
    float EffectValue_Lv6 = 0.0f;
    float EffectValue_Lv7 = 0.0f;
    float EffectValue_Lv8 = 0.0f;
    float EffectValue_Lv9 = 0.0f;
    float EffectValue_Lv10 = 0.0f;
    float EffectValue_Lv11 = 0.0f;
    float EffectValue_Lv12 = 0.0f;
    float EffectValue_Lv13 = 0.0f;
    float EffectValue_Lv14 = 0.0f;
    float EffectValue_Lv15 = 0.0f;
    float EffectValue_Lv16 = 0.0f;
    float EffectValue_Lv17 = 0.0f;
    float EffectValue_Lv18 = 0.0f;
    float EffectValue_Lv19 = 0.0f;
    float EffectValue_Lv20 = 0.0f;
    ::CostType CostType = ::CostType{};        // present in the table; upgrades always cost coins
    // Coins to reach each level.
    int32_t CostValue_Lv1 = 0;
    int32_t CostValue_Lv2 = 0;
    int32_t CostValue_Lv3 = 0;
    int32_t CostValue_Lv4 = 0;
    int32_t CostValue_Lv5 = 0;
    int32_t CostValue_Lv6 = 0;
    int32_t CostValue_Lv7 = 0;
    int32_t CostValue_Lv8 = 0;
    int32_t CostValue_Lv9 = 0;
    int32_t CostValue_Lv10 = 0;
    int32_t CostValue_Lv11 = 0;
    int32_t CostValue_Lv12 = 0;
    int32_t CostValue_Lv13 = 0;
    int32_t CostValue_Lv14 = 0;
    int32_t CostValue_Lv15 = 0;
    int32_t CostValue_Lv16 = 0;
    int32_t CostValue_Lv17 = 0;
    int32_t CostValue_Lv18 = 0;
    int32_t CostValue_Lv19 = 0;
    int32_t CostValue_Lv20 = 0;
    std::string IconSprite;

    // Level (1 to 20) -> the level's column above. Not table columns: the booster manager builds
    // them from the columns once the table is read.
    std::map<int32_t, float> EffectValue;
    std::map<int32_t, int32_t> CostValue;
};

template <>
struct FieldTable<BoosterSpec> {
    static constexpr std::string_view Name = "BoosterSpec";
    static constexpr FieldDef<BoosterSpec> Fields[] = {
        SV_FIELD(BoosterSpec, UniqueID),
        SV_FIELD(BoosterSpec, DefaultStringID),
        SV_FIELD(BoosterSpec, UpgradeStringID),
        SV_FIELD(BoosterSpec, MessageStringID),
        SV_FIELD(BoosterSpec, EffectType),
        SV_FIELD(BoosterSpec, EffectValue_Lv1),
        SV_FIELD(BoosterSpec, EffectValue_Lv2),
        SV_FIELD(BoosterSpec, EffectValue_Lv3),
        SV_FIELD(BoosterSpec, EffectValue_Lv4),
        SV_FIELD(BoosterSpec, EffectValue_Lv5),
        SV_FIELD(BoosterSpec, EffectValue_Lv6),
        SV_FIELD(BoosterSpec, EffectValue_Lv7),
        SV_FIELD(BoosterSpec, EffectValue_Lv8),
        SV_FIELD(BoosterSpec, EffectValue_Lv9),
        SV_FIELD(BoosterSpec, EffectValue_Lv10),
        SV_FIELD(BoosterSpec, EffectValue_Lv11),
        SV_FIELD(BoosterSpec, EffectValue_Lv12),
        SV_FIELD(BoosterSpec, EffectValue_Lv13),
        SV_FIELD(BoosterSpec, EffectValue_Lv14),
        SV_FIELD(BoosterSpec, EffectValue_Lv15),
        SV_FIELD(BoosterSpec, EffectValue_Lv16),
        SV_FIELD(BoosterSpec, EffectValue_Lv17),
        SV_FIELD(BoosterSpec, EffectValue_Lv18),
        SV_FIELD(BoosterSpec, EffectValue_Lv19),
        SV_FIELD(BoosterSpec, EffectValue_Lv20),
        SV_FIELD(BoosterSpec, CostType),
        SV_FIELD(BoosterSpec, CostValue_Lv1),
        SV_FIELD(BoosterSpec, CostValue_Lv2),
        SV_FIELD(BoosterSpec, CostValue_Lv3),
        SV_FIELD(BoosterSpec, CostValue_Lv4),
        SV_FIELD(BoosterSpec, CostValue_Lv5),
        SV_FIELD(BoosterSpec, CostValue_Lv6),
        SV_FIELD(BoosterSpec, CostValue_Lv7),
        SV_FIELD(BoosterSpec, CostValue_Lv8),
        SV_FIELD(BoosterSpec, CostValue_Lv9),
        SV_FIELD(BoosterSpec, CostValue_Lv10),
        SV_FIELD(BoosterSpec, CostValue_Lv11),
        SV_FIELD(BoosterSpec, CostValue_Lv12),
        SV_FIELD(BoosterSpec, CostValue_Lv13),
        SV_FIELD(BoosterSpec, CostValue_Lv14),
        SV_FIELD(BoosterSpec, CostValue_Lv15),
        SV_FIELD(BoosterSpec, CostValue_Lv16),
        SV_FIELD(BoosterSpec, CostValue_Lv17),
        SV_FIELD(BoosterSpec, CostValue_Lv18),
        SV_FIELD(BoosterSpec, CostValue_Lv19),
        SV_FIELD(BoosterSpec, CostValue_Lv20),
        SV_FIELD(BoosterSpec, IconSprite),
    };
};
