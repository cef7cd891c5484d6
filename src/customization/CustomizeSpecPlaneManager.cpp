/*
 * Hands out the plane table already loaded, and answers 0 for the group of an unknown id.
 */
#include "customization/CustomizeSpecPlaneManager.h"

std::unique_ptr<CustomizeSpecPlaneManager> CustomizeSpecPlaneManager::Create() {
    auto manager = std::make_unique<CustomizeSpecPlaneManager>();
    manager->Initialize();
    return manager;
}

int32_t CustomizeSpecPlaneManager::FindGroupTypeById(int32_t Id) const {
    const auto* row = FindSpecById(Id);
    return row ? row->GroupID : 0;
}
