#pragma once
// One row of "StageSpec_Block": looks, sounds and score of one block kind.
#include <cstdint>
#include <string>

#include "data/Enums.h"
#include "data/FieldTable.h"

struct StageSpecBlock {
    int32_t UniqueID = 0;                  // block id, named by pattern files
    ::SkillType SkillType = ::SkillType{};  // carried; behaviour is decided by the id
    int32_t SkillTime = 0;                 // carried
    int32_t DestroyScore = 0;              // score where the kind awards one (the bomb block)
    std::string Sprite_Lv1;                // block face sprite for life level 1
    std::string Sprite_Lv2;
    std::string Sprite_Lv3;
    std::string Sprite_Lv4;
    std::string HitSound;      // effect clip when a bullet hits
    std::string DestroySound;  // effect clip when destroyed
};

template <>
struct FieldTable<StageSpecBlock> {
    static constexpr std::string_view Name = "StageSpecBlock";
    static constexpr FieldDef<StageSpecBlock> Fields[] = {
        SV_FIELD(StageSpecBlock, UniqueID),     SV_FIELD(StageSpecBlock, SkillType),
        SV_FIELD(StageSpecBlock, SkillTime),    SV_FIELD(StageSpecBlock, DestroyScore),
        SV_FIELD(StageSpecBlock, Sprite_Lv1),   SV_FIELD(StageSpecBlock, Sprite_Lv2),
        SV_FIELD(StageSpecBlock, Sprite_Lv3),   SV_FIELD(StageSpecBlock, Sprite_Lv4),
        SV_FIELD(StageSpecBlock, HitSound),     SV_FIELD(StageSpecBlock, DestroySound),
    };
};
