#pragma once
// Counts heap allocations by replacing the global operator new, so a benchmark can report how many
// a frame makes (the goal is none). Include it in exactly one file of a benchmark program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long long> g_allocations{0};
// While set, every allocation calls SvBenchAllocationInFrame, so a debugger's breakpoint on it shows
// where each one came from.
inline std::atomic<bool> g_trapAllocations{false};

inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
inline void TrapAllocations(bool on) { g_trapAllocations.store(on, std::memory_order_relaxed); }
}  // namespace bench

extern "C" __attribute__((noinline)) void SvBenchAllocationInFrame() { asm volatile(""); }

// The replaced operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (bench::g_trapAllocations.load(std::memory_order_relaxed)) SvBenchAllocationInFrame();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
