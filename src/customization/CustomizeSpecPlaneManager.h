#pragma once
// The plane table: flight and shooting figures, price, look and sounds of each plane, and which the player owns.
#include <cstdint>
#include <memory>
#include <string_view>

#include "customization/SkinSpecManager.h"
#include "data/records/CustomizeSpecPlane.h"

class CustomizeSpecPlaneManager : public SkinSpecManager<CustomizeSpecPlane> {
public:
    static constexpr std::string_view TablePath = "CustomizeSpec_Plane";

    static std::unique_ptr<CustomizeSpecPlaneManager> Create();
    void Initialize() { Load(TablePath); }
    int32_t FindGroupTypeById(int32_t Id) const;

    // Owned without the IsDefault mark: in the owned-skin list, sold for cash, or a VIP plane.
    bool IsPlaneAvailable(int32_t Id, const OwnershipSource& saved) const { return IsAvailable(Id, saved); }
};
