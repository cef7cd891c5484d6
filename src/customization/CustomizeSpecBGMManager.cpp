/*
 * Loads the music rows, notes which one is the default, and answers lookups by id from that list.
 * Create runs Initialize before handing the object out.
 */
#include "customization/CustomizeSpecBGMManager.h"

#include "data/SpecLookup.h"

namespace {
// Named, because FindBGMPathByID returns a reference that must outlive the call.
const std::string kNoText;
}  // namespace

std::unique_ptr<CustomizeSpecBGMManager> CustomizeSpecBGMManager::Create() {
    auto manager = std::make_unique<CustomizeSpecBGMManager>();
    manager->Initialize();
    return manager;
}

void CustomizeSpecBGMManager::Initialize() {
    specList = SpecManager<CustomizeSpecBGM>(TablePath).GetAllSpecList();
    // Cleared first, so a reload without a marked default doesn't keep the old id.
    defaultID = 0;
    for (const auto& row : specList) {
        if (row->IsDefault) {
            defaultID = row->UniqueID;
            break;
        }
    }
}

const std::string& CustomizeSpecBGMManager::FindBGMPathByID(int32_t Id) const {
    const auto* row = FindSpecByUniqueId(specList, Id);
    return row ? row->Sound : kNoText;
}

bool CustomizeSpecBGMManager::IsOwned(int32_t Id) const { return FindSpecByUniqueId(specList, Id) != nullptr; }
