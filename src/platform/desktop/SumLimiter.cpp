#include "platform/desktop/SumLimiter.h"

#include <algorithm>
#include <cmath>

namespace platform {

SumLimiter::SumLimiter(float makeup, float ceiling, float releaseSeconds, int rate)
    : makeup_(std::max(makeup, 0.0f)),
      ceiling_(std::clamp(ceiling, 0.0f, 1.0f) * 32767.0f),
      release_(1.0f - std::exp(-1.0f / (std::max(releaseSeconds, 0.001f) * static_cast<float>(std::max(rate, 1))))) {}

void SumLimiter::Process(int16_t* samples, size_t frames, int channels) {
    if (!samples || channels <= 0) return;
    for (size_t f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * static_cast<size_t>(channels);
        float peak = 0;
        for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(static_cast<float>(frame[c])));
        gain_ += (1.0f - gain_) * release_;
        // One gain for all channels keeps the stereo picture; it drops at once so the peak itself fits.
        const float loud = peak * makeup_ * gain_;
        if (loud > ceiling_) gain_ = ceiling_ / (peak * makeup_);
        const float g = makeup_ * gain_;
        for (int c = 0; c < channels; ++c) {
            const float v = std::clamp(static_cast<float>(frame[c]) * g, -ceiling_, ceiling_);
            frame[c] = static_cast<int16_t>(std::lround(v));
        }
    }
}

}  // namespace platform
