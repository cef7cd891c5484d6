#pragma once
// One row of "StageSpec_Data": difficulty, pattern choice and pacing of one stage number.
#include <cstdint>

#include "data/FieldTable.h"

struct StageSpec {
    int32_t Stage = 0;                   // stage number, from 1
    float BlockLifeIncreaseRatio = 0.0f;  // this stage's share of the summed block-life increase
    int32_t PatternLevelMin = 0;          // lowest pattern level drawn (inclusive)
    int32_t PatternLevelMax = 0;          // highest pattern level drawn (inclusive)
    int32_t PatternCount = 0;             // patterns placed before the next stage begins
    int32_t PatternInterval = 0;          // gap after each pattern, in block rows
    float StageInterval = 0.0f;           // extra seconds before the next stage
    float DefaultBlockSpeed = 0.0f;       // fall speed, block heights per second
};

template <>
struct FieldTable<StageSpec> {
    static constexpr std::string_view Name = "StageSpec";
    static constexpr FieldDef<StageSpec> Fields[] = {
        SV_FIELD(StageSpec, Stage),           SV_FIELD(StageSpec, BlockLifeIncreaseRatio),
        SV_FIELD(StageSpec, PatternLevelMin), SV_FIELD(StageSpec, PatternLevelMax),
        SV_FIELD(StageSpec, PatternCount),    SV_FIELD(StageSpec, PatternInterval),
        SV_FIELD(StageSpec, StageInterval),   SV_FIELD(StageSpec, DefaultBlockSpeed),
    };
};
