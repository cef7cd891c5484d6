#include "customization/CustomizeSpecBulletManager.h"

#include "data/SpecLookup.h"

namespace {
const std::string kNoText;
// A skin that needs no purchase record: sold for cash, or handed to VIPs.
template <typename T>
bool IsFreeSkin(const T& row) {
    return row.CostType == CostType::Cash || row.IsVIP;
}
}  // namespace

std::unique_ptr<CustomizeSpecBulletManager> CustomizeSpecBulletManager::Create() {
    auto manager = std::make_unique<CustomizeSpecBulletManager>();
    manager->Initialize();
    return manager;
}

void CustomizeSpecBulletManager::Initialize() {
    specList = SpecManager<CustomizeSpecBullet>(TablePath).GetAllSpecList();
}

const CustomizeSpecBullet* CustomizeSpecBulletManager::FindSpecById(int32_t Id) const {
    return FindSpecByUniqueId(specList, Id);
}

SpecList<CustomizeSpecBullet> CustomizeSpecBulletManager::FindSpecsByGroupID(int32_t gID) const {
    return FindSpecsByGroup(specList, gID);
}

bool CustomizeSpecBulletManager::FindUnlockByID(int32_t Id) const {
    const auto* row = FindSpecById(Id);
    return row != nullptr && row->IsDefault;
}

const std::string& CustomizeSpecBulletManager::FindSpriteById(int32_t Id) const {
    const auto* row = FindSpecById(Id);
    return row ? row->Sprite : kNoText;
}

bool CustomizeSpecBulletManager::IsBulletAvailable(int32_t Id, const OwnershipSource& saved) const {
    if (saved.IsSkinInOwnedList(Id)) return true;
    const auto* row = FindSpecById(Id);
    return row != nullptr && IsFreeSkin(*row);
}

bool CustomizeSpecBulletManager::IsOwned(int32_t Id, const OwnershipSource& saved) const {
    return FindUnlockByID(Id) || IsBulletAvailable(Id, saved);
}
