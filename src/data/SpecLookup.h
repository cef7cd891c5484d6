#pragma once
// Row scans shared by the table managers: rows in table order, the first match wins.
#include <cstdint>

#include "data/SpecManager.h"

template <typename T>
const T* FindSpecByUniqueId(const SpecList<T>& list, int32_t id) {
    for (const auto& row : list) {
        if (row->UniqueID == id) return row.get();
    }
    return nullptr;
}

template <typename T>
SpecList<T> FindSpecsByGroup(const SpecList<T>& list, int32_t group) {
    SpecList<T> result;
    for (const auto& row : list) {
        if (row->GroupID == group) result.push_back(row);
    }
    return result;
}
