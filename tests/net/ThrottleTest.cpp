// The sign-in throttle on its own clock: when a key locks, for how long, and what forgets it.
#include <gtest/gtest.h>

#include "Throttle.h"

using volleyserver::Throttle;
using namespace std::chrono_literals;

namespace {

TEST(ThrottleTest, LocksGrowWhileFailuresGoOnAndAQuietWindowOrAResetStartsAgain) {
    Throttle throttle(Throttle::Rule{3, 60s, 30s, 100s});
    const Throttle::Clock::time_point t0{};
    const auto at = [&](std::chrono::milliseconds offset) { return t0 + offset; };
    // Failures spread wider than the window never lock.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(throttle.Fail("a", at(i * 61s)), 0) << i;
    EXPECT_EQ(throttle.WaitSeconds("a", at(6 * 61s)), 0);

    // Three within the window: locked 30 s (the third failure says so), then open again.
    const auto start = 1000s;
    EXPECT_EQ(throttle.Fail("b", at(start)), 0);
    EXPECT_EQ(throttle.Fail("b", at(start + 1s)), 0);
    EXPECT_EQ(throttle.Fail("b", at(start + 2s)), 30);
    EXPECT_EQ(throttle.WaitSeconds("b", at(start + 2s + 500ms)), 30) << "a part second rounds up";
    EXPECT_EQ(throttle.WaitSeconds("b", at(start + 31s)), 1);
    EXPECT_EQ(throttle.WaitSeconds("b", at(start + 32s)), 0);
    EXPECT_EQ(throttle.WaitSeconds("other", at(start + 2s)), 0) << "another key was locked too";
    // The next lock of the same key lasts twice as long, and the longest is capped.
    for (int i = 0; i < 3; ++i) throttle.Fail("b", at(start + 40s + i * 1s));
    EXPECT_EQ(throttle.WaitSeconds("b", at(start + 42s)), 60);
    for (int i = 0; i < 3; ++i) throttle.Fail("b", at(start + 200s + i * 1s));
    EXPECT_EQ(throttle.WaitSeconds("b", at(start + 202s)), 100);
    // A success forgets the failures and the locks.
    throttle.Reset("b");
    EXPECT_EQ(throttle.WaitSeconds("b", at(start + 203s)), 0);
    throttle.Fail("b", at(start + 204s));
    throttle.Fail("b", at(start + 205s));
    EXPECT_EQ(throttle.Fail("b", at(start + 206s)), 30);
}

}  // namespace
