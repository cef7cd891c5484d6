/*
 * Loads the map table and gives the picture names of a map by its id, or an empty text when no row
 * has that id.
 */
#include "data/StageSpecMapManager.h"

#include "data/SpecLookup.h"

namespace {
// Shared by both getters, which return references and so cannot hand out a local string.
const std::string kNoText;
}  // namespace

std::unique_ptr<StageSpecMapManager> StageSpecMapManager::Create() {
    auto manager = std::make_unique<StageSpecMapManager>();
    manager->Initialize();
    return manager;
}

void StageSpecMapManager::Initialize() { specList = SpecManager<StageSpecMap>(TablePath).GetAllSpecList(); }

const StageSpecMap* StageSpecMapManager::Find(int32_t nID) const { return FindSpecByUniqueId(specList, nID); }

const std::string& StageSpecMapManager::GetTextureNameWithID(int32_t nID) const {
    // When several rows share an id, the first in table order supplies the name.
    const StageSpecMap* row = Find(nID);
    return row ? row->TextureName : kNoText;
}

const std::string& StageSpecMapManager::GetSpriteBottomNameWithID(int32_t nID) const {
    const StageSpecMap* row = Find(nID);
    return row ? row->SpriteBottom : kNoText;
}
