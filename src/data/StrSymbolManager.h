#pragma once
// Hands out numbers to text key names in the order they are first registered. The string table's rows
// are registered in table order, so a key's number is its row position and matches `ConstStringEnum`.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class StrSymbolManager {
public:
    static constexpr int32_t InvalidSymbol = -1;

    // The symbol of `str`, giving it the next free number when it has none. A blank name is never found,
    // so every registration of one takes a new number.
    int32_t Register(const std::string& str);
    // The symbol of `str`, or -1 when it is blank (empty or white space) or not registered.
    int32_t FindSymbol(const std::string& str) const;
    // The name registered with `symbol`, or empty (diagnostics).
    std::string DebugFindStringFromSymbol(int32_t symbol) const;

    std::unordered_map<std::string, int32_t> symbolMap;
    int32_t nextSymbol = 0;
};
