#pragma once
// Tweens: a value moved from where it is (or from `from`) to a target over a time, linear unless an easing is
// asked, on game time (default) or real time. They advance in the frame phase "tweens" (after delayed calls
// and tasks, before LateUpdate), only while their owner object is active in the hierarchy, and are stopped
// (no callback) when the owner is destroyed. The owner is the object whose value moves (the widget's or
// panel's object), or the one given to Tween::Float.
//
//   blockMoveTween = Tween::Position(obj, {x, -(h / 2 + 100)}, seconds, {.onComplete = [this] { ReturnToPool(); }});
//
// Creating a tween may allocate (its callback); running one does not. A tween made during the tween phase
// first advances in the next frame.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Math.h"

namespace platform {

class GameObject;
class Widget;
class Panel;
class Sprite;

enum class Ease : uint8_t { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine, OutBack };
// The eased fraction for a linear fraction t in 0..1.
float Evaluate(Ease ease, float t);

struct TweenOptions {
    Ease ease = Ease::Linear;
    bool realTime = false;       // true: real seconds, unaffected by the time scale
    float delaySeconds = 0;      // before the value starts to move
    // Play count: 1 once; n > 1 plays n times; -1 for ever. With pingPong each play goes there and back.
    int loops = 1;
    bool pingPong = false;
    std::function<void()> onComplete;  // after the last play ends (never for loops = -1 or a stopped tween)
};

class TweenHandle {
public:
    TweenHandle() = default;
    bool IsRunning() const;
    // Stops where it is, without the completion callback. Harmless on a finished or empty handle.
    void Stop();
    explicit operator bool() const { return generation_ != 0; }

private:
    friend class TweenSystem;
    TweenHandle(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

class Tween {
public:
    // Local position / local scale of an object.
    static TweenHandle Position(GameObject& target, Vec2 to, float seconds, TweenOptions options = {});
    static TweenHandle Position(GameObject& target, Vec2 from, Vec2 to, float seconds, TweenOptions options = {});
    static TweenHandle Scale(GameObject& target, Vec2 to, float seconds, TweenOptions options = {});
    static TweenHandle Scale(GameObject& target, Vec2 from, Vec2 to, float seconds, TweenOptions options = {});
    // Local rotation in degrees (no wrapping: 0 → 720 turns twice).
    static TweenHandle Rotation(GameObject& target, float toDegrees, float seconds, TweenOptions options = {});
    // Widget alpha / Panel alpha.
    static TweenHandle Alpha(Widget& target, float to, float seconds, TweenOptions options = {});
    static TweenHandle Alpha(Panel& target, float to, float seconds, TweenOptions options = {});
    // Sprite fill amount.
    static TweenHandle Fill(Sprite& target, float to, float seconds, TweenOptions options = {});
    // Any float, through a setter (a sound's volume): from → to, owned by `owner`.
    static TweenHandle Float(GameObject& owner, float from, float to, float seconds, std::function<void(float)> setter,
                             TweenOptions options = {});
    // Stops every tween owned by the object.
    static void StopAll(GameObject& owner);
    static int RunningCount();
};

}  // namespace platform
