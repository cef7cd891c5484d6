/*
 * Produces repeatable pseudo-random numbers from a 64-bit seed. The constructor stretches the seed
 * into four state words, and both Range overloads and Value draw on Next, which advances that
 * state. Each draw therefore shifts the ones after it, so the order of calls matters as much as
 * the seed.
 */
#include "base/RandomGenerator.h"

#include <chrono>

namespace {
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

RandomGenerator::RandomGenerator(uint64_t seed) : seed_(seed) {
    uint64_t x = seed;
    // SplitMix64 advances x by reference, so the four words differ; an all-zero state would make
    // Next return zero forever.
    for (uint64_t& s : state_) s = SplitMix64(x);
}

RandomGenerator RandomGenerator::FromClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return RandomGenerator(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

uint64_t RandomGenerator::Next() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Lemire's multiply-shift with rejection: unbiased for every span.
    uint64_t x = Next() >> 32;
    uint64_t m = x * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span: for span 6 it is 4, so low values 0 to 3 are drawn again.
        const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            x = Next() >> 32;
            m = x * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(min + static_cast<int64_t>(m >> 32));
}

float RandomGenerator::Value() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

float RandomGenerator::Range(float min, float max) {
    if (!(max > min)) return min;
    const float v = min + (max - min) * Value();
    // Rounding can lift v to max itself, which the half-open range excludes.
    return v < max ? v : min;
}
