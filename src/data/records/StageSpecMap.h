#pragma once
// One row of "StageSpec_Map": the background of one map.
#include <cstdint>
#include <string>

#include "data/FieldTable.h"

struct StageSpecMap {
    int32_t UniqueID = 0;      // map id (regular maps 101 to 105)
    std::string TextureName;   // resource path of the background picture
    std::string SpriteBottom;  // strip shown at the lower edge when a different background follows
    std::string BGM;           // carried
};

template <>
struct FieldTable<StageSpecMap> {
    static constexpr std::string_view Name = "StageSpecMap";
    static constexpr FieldDef<StageSpecMap> Fields[] = {
        SV_FIELD(StageSpecMap, UniqueID),
        SV_FIELD(StageSpecMap, TextureName),
        SV_FIELD(StageSpecMap, SpriteBottom),
        SV_FIELD(StageSpecMap, BGM),
    };
};
