#include "customization/CustomizeSpecPlaneManager.h"

#include "data/SpecLookup.h"

namespace {
const std::string kNoText;
// A skin that needs no purchase record: sold for cash, or handed to VIPs.
template <typename T>
bool IsFreeSkin(const T& row) {
    return row.CostType == CostType::Cash || row.IsVIP;
}
}  // namespace

std::unique_ptr<CustomizeSpecPlaneManager> CustomizeSpecPlaneManager::Create() {
    auto manager = std::make_unique<CustomizeSpecPlaneManager>();
    manager->Initialize();
    return manager;
}

void CustomizeSpecPlaneManager::Initialize() {
    specList = SpecManager<CustomizeSpecPlane>(TablePath).GetAllSpecList();
}

const CustomizeSpecPlane* CustomizeSpecPlaneManager::FindSpecById(int32_t Id) const { return FindSpecByUniqueId(specList, Id); }

SpecList<CustomizeSpecPlane> CustomizeSpecPlaneManager::FindSpecsByGroupID(int32_t gID) const {
    return FindSpecsByGroup(specList, gID);
}

bool CustomizeSpecPlaneManager::FindUnlockByID(int32_t Id) const {
    const auto* row = FindSpecById(Id);
    return row != nullptr && row->IsDefault;
}

const std::string& CustomizeSpecPlaneManager::FindSpriteById(int32_t Id) const {
    const auto* row = FindSpecById(Id);
    return row ? row->Sprite : kNoText;
}

int32_t CustomizeSpecPlaneManager::FindGroupTypeById(int32_t Id) const {
    const auto* row = FindSpecById(Id);
    return row ? row->GroupID : 0;
}

bool CustomizeSpecPlaneManager::IsPlaneAvailable(int32_t Id, const OwnershipSource& saved) const {
    if (saved.IsSkinInOwnedList(Id)) return true;
    const auto* row = FindSpecById(Id);
    return row != nullptr && IsFreeSkin(*row);
}

bool CustomizeSpecPlaneManager::IsOwned(int32_t Id, const OwnershipSource& saved) const {
    return FindUnlockByID(Id) || IsPlaneAvailable(Id, saved);
}
