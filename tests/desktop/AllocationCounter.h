#pragma once
// Counts the program's own heap allocations (operator new) while counting is on. SDL allocates with
// malloc and is not counted.
#include <atomic>

namespace svtest {
extern std::atomic<bool> countAllocations;
extern std::atomic<long> allocations;
}  // namespace svtest
