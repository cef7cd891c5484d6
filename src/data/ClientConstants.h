#pragma once
// Limits that the tables, the player's record and the screens all hold to.
#include <cstdint>

namespace ClientConstants {
// Boosters have levels 0 (not bought) to this one.
inline constexpr int32_t BoosterMaxLevel = 20;
}  // namespace ClientConstants
