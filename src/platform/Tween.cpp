// The Tween facade and easings; the running tweens live in the engine's TweenSystem.
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/EngineCore.h"
#include "platform/Widgets.h"

namespace platform {

// The fraction is clamped first, so a late or early t holds at an end value. Apart from float
// rounding, each curve gives 0 at t = 0 and 1 at t = 1, which lets a tween land on its target.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265358979f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The two halves meet at t = 0.5, where both formulas give 0.5, so the value does not jump at
    // the switch.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - (1 - t) * (1 - t) * (1 - t);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    case Ease::InSine: return 1 - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return 0.5f * (1 - std::cos(t * kPi));
    // The one curve that leaves 0..1: at t = 0.5, u is -0.5 and the result is about 1.088. The
    // tweened value therefore passes its target before settling on it.
    case Ease::OutBack: {
        constexpr float c1 = 1.70158f, c3 = c1 + 1;
        const float u = t - 1;
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    }
    return t;
}

// A handle can be asked when there is no current core; it then counts as not running.
bool TweenHandle::IsRunning() const {
    EngineCore* core = EngineCore::TryCurrent();
    return core && core->tweens.IsRunning(slot_, generation_);
}
void TweenHandle::Stop() {
    if (EngineCore* core = EngineCore::TryCurrent()) core->tweens.Stop(slot_, generation_);
}

namespace {
using K = TweenSystem::Kind;
// For calls that need a current core. The handle methods and StopAll use TryCurrent instead and do
// nothing without one.
TweenSystem& Tweens() { return EngineCore::Current().tweens; }
}  // namespace

// The empty start is a placeholder: `true` has the system read the position once the delay is
// over, so moves made during the delay are respected.
TweenHandle Tween::Position(GameObject& target, Vec2 to, float seconds, TweenOptions options) {
    return Tweens().Add(target, K::kPosition, nullptr, {}, to, true, seconds, std::move(options), {});
}
// With a delay, the object stays where it is until the delay ends; `from` is not written at
// creation.
TweenHandle Tween::Position(GameObject& target, Vec2 from, Vec2 to, float seconds, TweenOptions options) {
    return Tweens().Add(target, K::kPosition, nullptr, from, to, false, seconds, std::move(options), {});
}
TweenHandle Tween::Scale(GameObject& target, Vec2 to, float seconds, TweenOptions options) {
    return Tweens().Add(target, K::kScale, nullptr, {}, to, true, seconds, std::move(options), {});
}
TweenHandle Tween::Scale(GameObject& target, Vec2 from, Vec2 to, float seconds, TweenOptions options) {
    return Tweens().Add(target, K::kScale, nullptr, from, to, false, seconds, std::move(options), {});
}
// Single numbers travel in x of the Vec2, with y unused.
TweenHandle Tween::Rotation(GameObject& target, float toDegrees, float seconds, TweenOptions options) {
    return Tweens().Add(target, K::kRotation, nullptr, {}, {toDegrees, 0}, true, seconds, std::move(options), {});
}
// The target goes through a void pointer, so the kind must match its type: TweenSystem casts it
// back by kind alone.
TweenHandle Tween::Alpha(Widget& target, float to, float seconds, TweenOptions options) {
    return Tweens().Add(target.gameObject(), K::kWidgetAlpha, &target, {}, {to, 0}, true, seconds, std::move(options), {});
}
TweenHandle Tween::Alpha(Panel& target, float to, float seconds, TweenOptions options) {
    return Tweens().Add(target.gameObject(), K::kPanelAlpha, &target, {}, {to, 0}, true, seconds, std::move(options), {});
}
TweenHandle Tween::Fill(Sprite& target, float to, float seconds, TweenOptions options) {
    return Tweens().Add(target.gameObject(), K::kFill, &target, {}, {to, 0}, true, seconds, std::move(options), {});
}
TweenHandle Tween::Float(GameObject& owner, float from, float to, float seconds, std::function<void(float)> setter,
                         TweenOptions options) {
    return Tweens().Add(owner, K::kFloat, nullptr, {from, 0}, {to, 0}, false, seconds, std::move(options),
                        std::move(setter));
}
void Tween::StopAll(GameObject& owner) {
    if (EngineCore* core = EngineCore::TryCurrent()) core->tweens.StopAllOf(&owner);
}
int Tween::RunningCount() { return Tweens().RunningCount(); }

}  // namespace platform
