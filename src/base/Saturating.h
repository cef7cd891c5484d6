#pragma once
// Sums that stop at the type's limit instead of wrapping: a hand-edited or oversized balance plus
// one more pick-up stays at the top rather than turning negative.
#include <concepts>
#include <limits>

template <std::integral T>
constexpr T SaturatingAdd(T a, T b) {
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}
