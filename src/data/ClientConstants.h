#pragma once
// Limits that the tables, the player's record and the screens all hold to.
#include <cstdint>

namespace ClientConstants {
// The game's product code: sent with every login and bound into its tokens.
inline constexpr const char* ProductCode = "K815";
// Boosters have levels 0 (not bought) to this one.
inline constexpr int32_t BoosterMaxLevel = 20;
// What every player owns from the start: the first plane, bullet and music track.
inline constexpr int32_t DefaultPlaneUniqueID = 1001;
inline constexpr int32_t DefaultBulletUniqueID = 10001;
inline constexpr int32_t DefaultBGMUniqueID = 101;
// The largest coin balance a record may hold: the game stops adding there and the server refuses an
// upload above it. Far above anything play can earn (a top run pays a few thousand coins).
inline constexpr int64_t MaxCoinAmount = 1'000'000'000'000;
}  // namespace ClientConstants
