#pragma once
// What the ownership rules need to know of the player's saved data: the owned-skin list that planes and
// bullets share. The player's data manager implements it; tests bring their own list.
#include <cstdint>

class OwnershipSource {
public:
    virtual ~OwnershipSource() = default;
    // Whether `skinId` (a plane or a bullet id) is in the player's owned-skin list.
    virtual bool IsSkinInOwnedList(int32_t skinId) const = 0;
};

// Planes and bullets share the owned-skin list, so their ids are told apart by this bound.
inline constexpr int32_t SkinIDIdentifier = 10000;
inline constexpr bool IsPlaneSkinId(int32_t id) { return id < SkinIDIdentifier; }
inline constexpr bool IsBulletSkinId(int32_t id) { return id > SkinIDIdentifier; }
