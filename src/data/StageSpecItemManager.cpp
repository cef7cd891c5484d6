/*
 * Loads the item table and offers two lookups that treat an unknown id differently: one falls back
 * to a lower id, the other needs an exact match.
 */
#include "data/StageSpecItemManager.h"

#include "data/SpecLookup.h"

std::unique_ptr<StageSpecItemManager> StageSpecItemManager::Create() {
    auto manager = std::make_unique<StageSpecItemManager>();
    manager->Initialize();
    return manager;
}

void StageSpecItemManager::Initialize() { specList = SpecManager<StageSpecItem>(TablePath).GetAllSpecList(); }

const StageSpecItem* StageSpecItemManager::FindBlockSpecById(int32_t stageIndex) const {
    const StageSpecItem* best = nullptr;
    // The rows need not be sorted: with ids 7, 1 and 3, a search for 5 passes over 7, takes 1 and
    // then replaces it with 3.
    for (const auto& row : specList) {
        // Strictly greater keeps the earliest row among equal ids.
        if (row->UniqueID <= stageIndex && (best == nullptr || row->UniqueID > best->UniqueID)) best = row.get();
    }
    return best;
}

float StageSpecItemManager::FindItemEffectById(int32_t Id) const {
    const StageSpecItem* row = FindSpecByUniqueId(specList, Id);
    return row ? row->RewardValue : 0.0f;
}
