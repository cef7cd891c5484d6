#pragma once
// The texts of the current language, keyed by the symbols that the string table's key names receive.
// Built at start-up and rebuilt whenever the player picks another language.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/ConstStringEnum.h"
#include "data/Enums.h"
#include "data/StrSymbolManager.h"

class ConstStringManager {
public:
    static constexpr std::string_view TablePath = "ConstString_Data";

    // A string map for `lang` from the table "ConstString_Data"; key names are registered in `symbols`.
    static std::unique_ptr<ConstStringManager> Create(LanguageType lang, StrSymbolManager& symbols);

    // Rebuilds the map from the table at `dataPath`: each row's key gets its symbol (a repeated key keeps
    // its first one and its later text wins) and its text in `lang`, English where that cell is empty.
    void Reload(LanguageType lang, std::string_view dataPath, StrSymbolManager& symbols);

    // The text stored under `value`, or empty.
    const std::string& FindString(int32_t value) const;
    const std::string& FindString(ConstStringEnum key) const { return FindString(static_cast<int32_t>(key)); }
    bool TryGetValue(int32_t symbol, std::string& result) const;

    std::unordered_map<int32_t, std::string> stringMap;
};
