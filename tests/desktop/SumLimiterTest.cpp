// The limiter on the desktop mix: a quiet sum only gets the makeup gain, a sum at or past full scale (the
// mixer saturates there) comes out under the ceiling on every sample, and the gain recovers after a burst.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/desktop/SumLimiter.h"

namespace {

constexpr int kRate = 44100;
constexpr float kPi = 3.14159265f;

std::vector<int16_t> Sine(float level, float hz, float seconds) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> out(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        const float v = level * 32767.0f * std::sin(2 * kPi * hz * static_cast<float>(f) / kRate);
        out[2 * f] = out[2 * f + 1] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

TEST(SumLimiter, QuietSumsGetTheMakeupAndLoudOnesNeverReachTheCeiling) {
    platform::SumLimiter limiter(1.6f, 0.89f, 0.15f, kRate);
    const int ceiling = static_cast<int>(0.89f * 32767.0f) + 1;

    std::vector<int16_t> quiet = Sine(0.25f, 440, 0.5f);
    const std::vector<int16_t> original = quiet;
    limiter.Process(quiet.data(), quiet.size() / 2, 2);
    for (size_t i = 0; i < quiet.size(); ++i) ASSERT_NEAR(1.6 * original[i], quiet[i], 1.0) << i;

    // A saturated sum: the mixer's output when music and a burst of hits pass full scale together,
    // and a sum just under full scale with a low tone under a high one.
    std::vector<int16_t> loud(kRate * 2);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 200) % 2 ? 32767 : -32768;
    std::vector<int16_t> busy = Sine(0.55f, 110, 1.0f);
    const std::vector<int16_t> top = Sine(0.44f, 1870, 1.0f);
    for (size_t i = 0; i < busy.size(); ++i) busy[i] = static_cast<int16_t>(busy[i] + top[i]);
    for (std::vector<int16_t>* part : {&loud, &busy}) {
        limiter.Process(part->data(), part->size() / 2, 2);
        for (size_t i = 0; i < part->size(); ++i) ASSERT_LE(std::abs(static_cast<int>((*part)[i])), ceiling) << i;
    }
    EXPECT_LT(limiter.gain(), 0.9f);

    // After the burst the quiet music comes back to its level within a second.
    std::vector<int16_t> after = Sine(0.25f, 440, 1.0f);
    limiter.Process(after.data(), after.size() / 2, 2);
    EXPECT_GT(limiter.gain(), 0.99f);
}

}  // namespace
