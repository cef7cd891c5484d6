/*
 * Loads the block table and looks up its rows by id, with an empty text standing in for the sounds
 * of an unknown id.
 */
#include "data/StageSpecBlockManager.h"

#include "data/SpecLookup.h"

namespace {
// The lookups return references, so the empty result needs an object that outlives the call.
const std::string kNoText;
}  // namespace

std::unique_ptr<StageSpecBlockManager> StageSpecBlockManager::Create() {
    auto manager = std::make_unique<StageSpecBlockManager>();
    manager->Initialize();
    return manager;
}

void StageSpecBlockManager::Initialize() { specList = SpecManager<StageSpecBlock>(TablePath).GetAllSpecList(); }

const StageSpecBlock* StageSpecBlockManager::FindBlockSpecById(int32_t id) const { return FindSpecByUniqueId(specList, id); }

const std::string& StageSpecBlockManager::FindHitSoundByID(int32_t Id) const {
    // A returned sound refers into the shared row, so it must not be kept beyond that row.
    const StageSpecBlock* row = FindBlockSpecById(Id);
    return row ? row->HitSound : kNoText;
}

const std::string& StageSpecBlockManager::FindDestroySoundByID(int32_t Id) const {
    const StageSpecBlock* row = FindBlockSpecById(Id);
    return row ? row->DestroySound : kNoText;
}
