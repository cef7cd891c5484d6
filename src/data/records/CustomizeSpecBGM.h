#pragma once
// One row of "CustomizeSpec_BGM": one music track (one slot of the music tab).
#include <cstdint>
#include <string>

#include "data/FieldTable.h"

struct CustomizeSpecBGM {
    int32_t UniqueID = 0;   // music track id
    std::string CostType;   // carried (a plain text column in this table)
    int32_t CostValue = 0;  // carried
    std::string Sound;      // clip name; the clip is the resource "BGM/" + this name
    bool IsDefault = false;  // the first row with it set is the default track
};

template <>
struct FieldTable<CustomizeSpecBGM> {
    static constexpr std::string_view Name = "CustomizeSpecBGM";
    static constexpr FieldDef<CustomizeSpecBGM> Fields[] = {
        SV_FIELD(CustomizeSpecBGM, UniqueID),  SV_FIELD(CustomizeSpecBGM, CostType),
        SV_FIELD(CustomizeSpecBGM, CostValue), SV_FIELD(CustomizeSpecBGM, Sound),
        SV_FIELD(CustomizeSpecBGM, IsDefault),
    };
};
