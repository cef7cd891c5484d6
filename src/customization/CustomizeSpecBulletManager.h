#pragma once
// The bullet table: the look and price of each bullet, and which the player owns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "customization/OwnershipSource.h"
#include "data/SpecManager.h"
#include "data/records/CustomizeSpecBullet.h"

class CustomizeSpecBulletManager {
public:
    static constexpr std::string_view TablePath = "CustomizeSpec_Bullet";

    static std::unique_ptr<CustomizeSpecBulletManager> Create();
    void Initialize();

    const CustomizeSpecBullet* FindSpecById(int32_t Id) const;
    SpecList<CustomizeSpecBullet> FindSpecsByGroupID(int32_t gID) const;
    bool FindUnlockByID(int32_t Id) const;
    const std::string& FindSpriteById(int32_t Id) const;

    bool IsBulletAvailable(int32_t Id, const OwnershipSource& saved) const;
    bool IsOwned(int32_t Id, const OwnershipSource& saved) const;

    SpecList<CustomizeSpecBullet> specList;
};
