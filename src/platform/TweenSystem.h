#pragma once
// Running tweens (Tween.h): slots that a TweenHandle names by index and generation. Internal to src/platform/.
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/FrameClock.h"
#include "platform/IdPool.h"
#include "platform/Math.h"
#include "platform/Tween.h"

namespace platform {

class GameObject;

class TweenSystem {
public:
    // What a tween moves; the target pointer's type follows from it.
    enum Kind : uint8_t { kPosition, kScale, kRotation, kWidgetAlpha, kPanelAlpha, kFill, kFloat };

    explicit TweenSystem(const FrameClock& clock) : clock_(clock) {}

    // `fromCurrent`: `from` is read from the target when the tween first moves (after its delay).
    TweenHandle Add(GameObject& owner, Kind kind, void* target, Vec2 from, Vec2 to, bool fromCurrent, float seconds,
                    TweenOptions options, std::function<void(float)> setter);
    bool IsRunning(uint32_t slot, uint32_t generation) const;
    void Stop(uint32_t slot, uint32_t generation);
    // Every tween owned by the object, or moving the widget or panel.
    void StopAllOf(const void* ownerOrTarget);
    int RunningCount() const { return static_cast<int>(ids_.inUse()); }

    // Frame phase: advances every tween made before the phase began whose owner is active.
    void Advance();
    void Clear();

private:
    struct Slot {
        GameObject* owner = nullptr;
        void* target = nullptr;
        Kind kind = kPosition;
        Vec2 from, to;
        bool fromCurrent = false;
        float seconds = 0;
        double elapsed = 0;
        TweenOptions options;
        std::function<void(float)> setter;
        uint32_t generation = 1;
        bool live = false;
        uint64_t createdSerial = 0;
    };

    void Free(uint32_t index);
    void Apply(Slot& tween, float fraction);
    void CaptureFrom(Slot& tween);

    const FrameClock& clock_;
    IdPool ids_;
    std::deque<Slot> slots_;  // a deque: a running setter's slot must not move when tweens are added
    uint64_t serial_ = 0;
};

}  // namespace platform
