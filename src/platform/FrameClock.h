#pragma once
// The engine's two clocks as they stand in the current frame (the Time facade reads them). Internal to
// src/platform/; the engine core advances them when a frame begins.
#include <cstdint>

namespace platform {

struct FrameClock {
    double realTime = 0;           // real seconds since the engine started
    double gameTime = 0;           // game seconds since the engine started
    float deltaTime = 0;           // game seconds of this frame
    float unscaledDeltaTime = 0;   // real seconds of this frame
    float timeScale = 1;           // game seconds per real second, >= 0
    int64_t frameCount = 0;        // frames begun

    // Sums of 1/60 s steps drift by a few ulps; a deadline this close counts as reached.
    static constexpr double kEpsilon = 1e-9;
};

}  // namespace platform
