/*
 * Checks that a RandomGenerator repeats its sequence for a seed and keeps to half-open ranges.
 */
#include <gtest/gtest.h>

#include <array>

#include "base/RandomGenerator.h"

TEST(RandomGenerator, SameSeedSameSequence) {
    RandomGenerator a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int va = a.Range(0, 1000);
        EXPECT_EQ(va, b.Range(0, 1000));
        // Single draws from two seeds may agree by chance, so one difference in 100 is enough.
        differs |= va != c.Range(0, 1000);
    }
    EXPECT_TRUE(differs);
}

TEST(RandomGenerator, RangesAreHalfOpenAndCoverEveryValue) {
    RandomGenerator rng(1);
    std::array<int, 3> seen{};
    for (int i = 0; i < 3000; ++i) {
        const int v = rng.Range(5, 8);
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 8);
        ++seen[v - 5];
    }
    for (int count : seen) EXPECT_GT(count, 800);  // every value, the last included, is drawn
    EXPECT_EQ(4, rng.Range(4, 4));
    // A reversed range, like the empty one above, gives its first argument.
    EXPECT_EQ(4, rng.Range(4, 2));
    for (int i = 0; i < 1000; ++i) {
        const float f = rng.Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}
