#pragma once
// The last stage of the desktop mix: the mixer sums every channel with headroom (at half level), and this
// brings the sum back up to the game's loudness without ever reaching full scale. A peak that would pass
// the ceiling turns the gain down at once, on that very sample, and the gain recovers over a fraction of a
// second, so a burst of hits over the music ducks briefly instead of clipping.
#include <cstddef>
#include <cstdint>

namespace platform {

class SumLimiter {
public:
    // makeup: the gain a quiet sum gets; ceiling: the largest magnitude written, as a share of full scale;
    // releaseSeconds: how long the gain takes to come most of the way back after a peak.
    SumLimiter(float makeup, float ceiling, float releaseSeconds, int rate);

    // `frames` interleaved frames of `channels` 16-bit samples, in place.
    void Process(int16_t* samples, size_t frames, int channels);

    float gain() const { return gain_; }
    float makeup() const { return makeup_; }

private:
    float makeup_;
    float ceiling_;   // in sample units
    float release_;   // per frame, the share of the way back to full gain
    float gain_ = 1;  // the reduction now applied on top of the makeup, 0..1
};

}  // namespace platform
