#pragma once
// The bullet table: the look and price of each bullet, and which the player owns.
#include <cstdint>
#include <memory>
#include <string_view>

#include "customization/SkinSpecManager.h"
#include "data/records/CustomizeSpecBullet.h"

class CustomizeSpecBulletManager : public SkinSpecManager<CustomizeSpecBullet> {
public:
    static constexpr std::string_view TablePath = "CustomizeSpec_Bullet";

    static std::unique_ptr<CustomizeSpecBulletManager> Create();
    void Initialize() { Load(TablePath); }

    // Owned without the IsDefault mark: in the owned-skin list, sold for cash, or a VIP bullet.
    bool IsBulletAvailable(int32_t Id, const OwnershipSource& saved) const { return IsAvailable(Id, saved); }
};
