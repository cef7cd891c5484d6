#pragma once
// The plane table: flight and shooting figures, price, look and sounds of each plane, and which the player owns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "customization/OwnershipSource.h"
#include "data/SpecManager.h"
#include "data/records/CustomizeSpecPlane.h"

class CustomizeSpecPlaneManager {
public:
    static constexpr std::string_view TablePath = "CustomizeSpec_Plane";

    static std::unique_ptr<CustomizeSpecPlaneManager> Create();
    void Initialize();

    // Null when no row has the id; the lookups below answer false, "" or 0 then.
    const CustomizeSpecPlane* FindSpecById(int32_t Id) const;
    // Every plane of one page of the plane screen, in table order.
    SpecList<CustomizeSpecPlane> FindSpecsByGroupID(int32_t gID) const;
    bool FindUnlockByID(int32_t Id) const;
    const std::string& FindSpriteById(int32_t Id) const;
    int32_t FindGroupTypeById(int32_t Id) const;

    // Owned without the IsDefault mark: in the owned-skin list, sold for cash, or a VIP plane.
    bool IsPlaneAvailable(int32_t Id, const OwnershipSource& saved) const;
    // Owned at all: marked default, or available as above.
    bool IsOwned(int32_t Id, const OwnershipSource& saved) const;

    SpecList<CustomizeSpecPlane> specList;
};
