#pragma once
// The tables and shared services a run reads, gathered in one place so the gameplay code names
// each lookup once. Everything here forwards to the service registry.
#include <cstdint>
#include <span>
#include <string_view>

class RandomGenerator;
struct Patterns;
struct StageSpec;
struct StageSpecBlock;
struct StageSpecItem;
struct CustomizeSpecPlane;
struct CustomizeSpecBullet;
struct BoosterSpec;

namespace rundata {

// The stage row of a stage number (stages beyond the table use its last row); never null.
const StageSpec& Stage(int32_t stage);
// The summed block-life ratio of a stage (keeps growing beyond the table).
float LifeRatio(int32_t stage);
const StageSpecBlock* Block(int32_t id);
// The item row with the greatest id not above `id`.
const StageSpecItem* Item(int32_t id);
const CustomizeSpecPlane* Plane(int32_t id);
const CustomizeSpecBullet* Bullet(int32_t id);
// The clip name of a music track; empty when no row has the id.
std::string_view BGMPath(int32_t id);
const BoosterSpec* Booster(int32_t effectType);
// The background picture path and transition sprite of a map; empty when no row has the id.
std::string_view MapTexture(int32_t mapId);
std::string_view MapBottomSprite(int32_t mapId);
std::span<const Patterns> AllPatterns();
RandomGenerator& Random();

}  // namespace rundata
