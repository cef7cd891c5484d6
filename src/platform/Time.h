#pragma once
// The two clocks of a frame (see DESIGN.md, "Clocks").
// Real time: headless, simulated (each frame adds exactly the frame length, 1/60 s by default); desktop, the
// wall clock. Game time: real time × the global time scale, each frame's step capped at kMaxDeltaSeconds of
// real time so that a stalled frame never throws the game forward. Both advance when a frame begins.
#include <cstdint>

namespace platform {

class Time {
public:
    static constexpr float kMaxDeltaSeconds = 0.1f;

    // Game seconds since the engine started.
    static double time();
    // Real seconds since the engine started.
    static double realtimeSinceStartup();
    // Game seconds of this frame (0 while the time scale is 0).
    static float deltaTime();
    // Real seconds of this frame.
    static float unscaledDeltaTime();
    static float timeScale();
    // 0 pauses game time (delays, game-time tasks and tweens, game-time deltas); negative values count as 0.
    static void SetTimeScale(float scale);
    // Frames begun: 1 during the first frame.
    static int64_t frameCount();
};

}  // namespace platform
