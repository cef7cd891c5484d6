#pragma once
// One row of "CustomizeSpec_Bullet": a bullet look and its price.
#include <cstdint>
#include <string>

#include "data/Enums.h"
#include "data/FieldTable.h"

struct CustomizeSpecBullet {
    int32_t UniqueID = 0;                // bullet id, above 10000
    ::CostType CostType = ::CostType{};  // how it is obtained (0: empty cell, names no member)
    int32_t CostValue = 0;               // coins for Coin, advertisement points for Ad
    std::string Sprite;                  // sprite every bullet in flight wears when selected
    int32_t GroupID = 0;                 // page of the bullet screen: 1 regular, 2 premium
    bool IsDefault = false;              // owned from the start
    bool IsAdReward = false;             // carried
    bool IsVIP = false;                  // owned from the start
};

template <>
struct FieldTable<CustomizeSpecBullet> {
    static constexpr std::string_view Name = "CustomizeSpecBullet";
    static constexpr FieldDef<CustomizeSpecBullet> Fields[] = {
        SV_FIELD(CustomizeSpecBullet, UniqueID),  SV_FIELD(CustomizeSpecBullet, CostType),
        SV_FIELD(CustomizeSpecBullet, CostValue), SV_FIELD(CustomizeSpecBullet, Sprite),
        SV_FIELD(CustomizeSpecBullet, GroupID),   SV_FIELD(CustomizeSpecBullet, IsDefault),
        SV_FIELD(CustomizeSpecBullet, IsAdReward), SV_FIELD(CustomizeSpecBullet, IsVIP),
    };
};
