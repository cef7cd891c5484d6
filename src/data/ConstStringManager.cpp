/*
 * Builds a map from symbol to text for one language and answers lookups from it; each reload
 * registers the row names again and replaces the whole map.
 */
#include "data/ConstStringManager.h"

#include "data/SpecLoader.h"
#include "data/records/ConstStringDataSpec.h"

std::unique_ptr<ConstStringManager> ConstStringManager::Create(LanguageType lang, StrSymbolManager& symbols) {
    auto manager = std::make_unique<ConstStringManager>();
    manager->Reload(lang, TablePath, symbols);
    return manager;
}

void ConstStringManager::Reload(LanguageType lang, std::string_view dataPath, StrSymbolManager& symbols) {
    std::unordered_map<int32_t, std::string> fresh;
    for (const auto& row : SpecLoader<ConstStringDataSpec>(dataPath).GetAllSpecList()) {
        fresh[symbols.Register(row->UniqueName)] = row->GetStringFor(lang);
    }
    // Swapped in only once complete, so an exception while loading leaves the previous texts in
    // place. References that FindString returned earlier into the old map end here.
    stringMap = std::move(fresh);
}

const std::string& ConstStringManager::FindString(int32_t value) const {
    // Static, so the reference returned for a missing key stays valid after the call.
    static const std::string kNone;
    const auto it = stringMap.find(value);
    return it == stringMap.end() ? kNone : it->second;
}

bool ConstStringManager::TryGetValue(int32_t symbol, std::string& result) const {
    const auto it = stringMap.find(symbol);
    if (it == stringMap.end()) return false;
    result = it->second;
    return true;
}
