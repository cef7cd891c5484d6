#pragma once
// The one generator all gameplay randomness draws from. Its sequence is our own (xoshiro256**),
// so a seed gives the same run on every machine and standard library.
#include <cstdint>

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed);
    // Seeded from the clock, as a shipped game does when no seed is fixed.
    static RandomGenerator FromClock();

    // An integer in [min, max); min when the range is empty.
    int Range(int min, int max);
    // A float in [min, max).
    float Range(float min, float max);
    // A float in [0, 1).
    float Value();

    uint64_t Seed() const { return seed_; }

private:
    uint64_t Next();

    uint64_t seed_;
    uint64_t state_[4];
};
