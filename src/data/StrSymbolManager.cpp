#include "data/StrSymbolManager.h"

namespace {
bool IsBlank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}
}  // namespace

int32_t StrSymbolManager::FindSymbol(const std::string& str) const {
    if (IsBlank(str)) return InvalidSymbol;
    // The name itself, untrimmed, is the key.
    const auto it = symbolMap.find(str);
    return it == symbolMap.end() ? InvalidSymbol : it->second;
}

int32_t StrSymbolManager::Register(const std::string& str) {
    int32_t symbol = FindSymbol(str);
    if (symbol != InvalidSymbol) return symbol;
    // A blank name still takes a number (and a new one each time), so the rows after it keep their positions.
    symbol = nextSymbol++;
    symbolMap[str] = symbol;
    return symbol;
}

std::string StrSymbolManager::DebugFindStringFromSymbol(int32_t symbol) const {
    for (const auto& [name, value] : symbolMap) {
        if (value == symbol) return name;
    }
    return {};
}
