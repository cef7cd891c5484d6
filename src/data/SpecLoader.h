#pragma once
// Like SpecManager, but can also read a table from text in hand (the path then only names it in messages).
#include <string>
#include <string_view>

#include "data/SpecManager.h"

template <TableRecord T>
class SpecLoader {
public:
    explicit SpecLoader(std::string_view specPath) : list(SpecManager<T>(specPath).GetAllSpecList()) {}
    SpecLoader(std::string_view specPathForLog, std::string_view textInSpec)
        : list(ReadSpecList<T>(std::string(specPathForLog), std::vector<uint8_t>(textInSpec.begin(), textInSpec.end()))) {}

    // A new list holding the same records.
    SpecList<T> GetAllSpecList() const { return list; }

private:
    SpecList<T> list;
};
