#pragma once
// One row of "CustomizeSpec_Plane": a plane's flight and shooting figures, price, look and sounds.
#include <cstdint>
#include <string>

#include "data/Enums.h"
#include "data/FieldTable.h"

struct CustomizeSpecPlane {
    int32_t UniqueID = 0;                // plane id, below 10000
    float MovementSpeed = 0.0f;          // movement speed of the plane
    float ShootingSpeed = 0.0f;          // starting interval between shots, seconds
    int32_t ShootingPower = 0;           // bullet power a run starts with
    float PowerUpRatio = 0.0f;           // factor on a power-up item's amount
    float SpeedUpRatio = 0.0f;           // factor on a speed-up item's amount
    float MagnetRange = 0.0f;            // coin magnet radius in plane widths; 0 = no magnet
    float ShieldCoolTime = 0.0f;         // seconds for the own shield to recharge; 0 = no shield
    int32_t CoinBonus = 0;               // coins added to every coin pick-up
    ::CostType CostType = ::CostType{};  // how it is obtained (0: empty cell, names no member)
    int32_t CostValue = 0;               // coins for Coin, advertisement points for Ad
    std::string Sprite;                  // sprite of the plane
    std::string ShootSound;              // effect clip of its shots
    std::string StartSound;              // effect clip when a run starts
    int32_t GroupID = 0;                 // page of the plane screen, 1 to 6
    bool IsDefault = false;              // owned from the start
    bool IsAdReward = false;             // carried
    bool IsVIP = false;                  // owned from the start
};

template <>
struct FieldTable<CustomizeSpecPlane> {
    static constexpr std::string_view Name = "CustomizeSpecPlane";
    static constexpr FieldDef<CustomizeSpecPlane> Fields[] = {
        SV_FIELD(CustomizeSpecPlane, UniqueID),       SV_FIELD(CustomizeSpecPlane, MovementSpeed),
        SV_FIELD(CustomizeSpecPlane, ShootingSpeed),  SV_FIELD(CustomizeSpecPlane, ShootingPower),
        SV_FIELD(CustomizeSpecPlane, PowerUpRatio),   SV_FIELD(CustomizeSpecPlane, SpeedUpRatio),
        SV_FIELD(CustomizeSpecPlane, MagnetRange),    SV_FIELD(CustomizeSpecPlane, ShieldCoolTime),
        SV_FIELD(CustomizeSpecPlane, CoinBonus),      SV_FIELD(CustomizeSpecPlane, CostType),
        SV_FIELD(CustomizeSpecPlane, CostValue),      SV_FIELD(CustomizeSpecPlane, Sprite),
        SV_FIELD(CustomizeSpecPlane, ShootSound),     SV_FIELD(CustomizeSpecPlane, StartSound),
        SV_FIELD(CustomizeSpecPlane, GroupID),        SV_FIELD(CustomizeSpecPlane, IsDefault),
        SV_FIELD(CustomizeSpecPlane, IsAdReward),     SV_FIELD(CustomizeSpecPlane, IsVIP),
    };
};
