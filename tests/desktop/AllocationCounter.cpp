/*
 * Replaces the global operator new and delete with malloc and free, adding one to a relaxed atomic
 * counter for each operator new call made while the flag is on.
 */
#include "desktop/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace svtest {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
}  // namespace svtest

void* operator new(std::size_t size) {
    if (svtest::countAllocations.load(std::memory_order_relaxed)) svtest::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
