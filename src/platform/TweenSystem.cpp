/*
 * Runs tweens held in reusable slots, each named by an index and a generation. Adding one fills a
 * slot; the frame phase then adds the clock's delta to its elapsed time, waits out the delay,
 * turns the time into an eased fraction and writes the value to the target. Finishing or stopping
 * frees the slot and changes its generation, so older handles no longer match. Setters and
 * completion callbacks may add or stop tweens while the phase runs, and much of the ordering here
 * exists for that.
 */
#include "platform/TweenSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Guard.h"
#include "platform/Log.h"
#include "platform/Widgets.h"

namespace platform {
namespace {
float LerpF(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

TweenHandle TweenSystem::Add(GameObject& owner, Kind kind, void* target, Vec2 from, Vec2 to, bool fromCurrent,
                             float seconds, TweenOptions options, std::function<void(float)> setter) {
    // A refused tween yields the empty handle, and its completion callback never runs.
    if (owner.isTemplate() || owner.isDestroying()) {
        LogMessage(LogType::Warning, "Tween: \"" + owner.name() + "\" is not in the scene; nothing moves");
        return {};
    }
    const uint32_t index = ids_.Acquire();
    if (index >= slots_.size()) slots_.emplace_back();
    Slot& t = slots_[index];
    t.owner = &owner;
    t.target = target;
    t.kind = kind;
    t.from = from;
    t.to = to;
    t.fromCurrent = fromCurrent;
    t.seconds = seconds;
    t.elapsed = 0;
    t.options = std::move(options);
    if (t.options.loops == 0) t.options.loops = 1;
    t.setter = std::move(setter);
    t.live = true;
    // Advance compares this number with the one it noted at its start, to leave out tweens made
    // during the phase.
    t.createdSerial = ++serial_;
    return TweenHandle(index, t.generation);
}

void TweenSystem::Free(uint32_t index) {
    Slot& t = slots_[index];
    // Keeps an index from being released to the pool twice.
    if (!t.live) return;
    t.live = false;
    t.owner = nullptr;
    t.target = nullptr;
    // The functions are replaced when the slot is reused: one of them may be running right now.
    if (++t.generation == 0) t.generation = 1;
    ids_.Release(index);
}

// The generation tells a reused slot from the one the handle was made for: a handle with
// generation 1 fails once Free has raised the slot to 2.
bool TweenSystem::IsRunning(uint32_t slot, uint32_t generation) const {
    return generation != 0 && slot < slots_.size() && slots_[slot].live && slots_[slot].generation == generation;
}

void TweenSystem::Stop(uint32_t slot, uint32_t generation) {
    if (IsRunning(slot, generation)) Free(slot);
}

void TweenSystem::StopAllOf(const void* ownerOrTarget) {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& t = slots_[i];
        if (t.live && (t.owner == ownerOrTarget || t.target == ownerOrTarget)) Free(i);
    }
}

void TweenSystem::Clear() {
    slots_.clear();
    ids_.Clear();
}

void TweenSystem::CaptureFrom(Slot& t) {
    switch (t.kind) {
    case kPosition: t.from = t.owner->localPosition(); break;
    case kScale: t.from = t.owner->localScale(); break;
    case kRotation: t.from = {t.owner->localRotation(), 0}; break;
    case kWidgetAlpha: t.from = {static_cast<Widget*>(t.target)->alpha, 0}; break;
    case kPanelAlpha: t.from = {static_cast<Panel*>(t.target)->alpha, 0}; break;
    case kFill: t.from = {static_cast<Sprite*>(t.target)->fillAmount, 0}; break;
    case kFloat: break;
    }
}

// f may exceed 1 under OutBack, and the interpolation then carries on past `to`.
void TweenSystem::Apply(Slot& t, float f) {
    switch (t.kind) {
    case kPosition: t.owner->SetLocalPosition(Vec2::Lerp(t.from, t.to, f)); break;
    case kScale: t.owner->SetLocalScale(Vec2::Lerp(t.from, t.to, f)); break;
    case kRotation: t.owner->SetLocalRotation(LerpF(t.from.x, t.to.x, f)); break;
    case kWidgetAlpha: static_cast<Widget*>(t.target)->alpha = LerpF(t.from.x, t.to.x, f); break;
    case kPanelAlpha: static_cast<Panel*>(t.target)->alpha = LerpF(t.from.x, t.to.x, f); break;
    case kFill: static_cast<Sprite*>(t.target)->fillAmount = LerpF(t.from.x, t.to.x, f); break;
    case kFloat: {
        const float value = LerpF(t.from.x, t.to.x, f);
        Guarded([&] {
            if (t.setter) t.setter(value);
        });
        break;
    }
    }
}

void TweenSystem::Advance() {
    const uint64_t limit = serial_;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& t = slots_[i];
        // An inactive owner stops the elapsed time as well, so a delay pauses along with the
        // movement.
        if (!t.live || t.createdSerial > limit || !t.owner->activeInHierarchy()) continue;
        t.elapsed += t.options.realTime ? clock_.unscaledDeltaTime : clock_.deltaTime;
        if (t.elapsed < t.options.delaySeconds) continue;
        if (t.fromCurrent) {
            CaptureFrom(t);
            t.fromCurrent = false;
        }
        const bool pingPong = t.options.pingPong;
        // Legs are single trips between the ends: with a delay of 0.5, 2 seconds a trip and 3.5
        // elapsed, 1.5 legs are done. A duration of zero gives a huge count, so a finite tween
        // ends at its first advance after the delay.
        const double legs = t.seconds > 0 ? (t.elapsed - t.options.delaySeconds) / t.seconds : 1e300;
        const bool forever = t.options.loops < 0;
        const double totalLegs = static_cast<double>(std::max(1, t.options.loops)) * (pingPong ? 2 : 1);
        if (!forever && legs + FrameClock::kEpsilon >= totalLegs) {
            // Writes the exact end rather than the last fraction; a ping-pong tween ends back at
            // its start, hence 0.
            Apply(t, Evaluate(t.options.ease, pingPong ? 0.0f : 1.0f));
            if (!t.live) continue;  // the setter stopped it
            // Taken out before the slot is freed: the callback may start a tween that reuses this
            // slot and overwrites its options.
            std::function<void()> onComplete = std::move(t.options.onComplete);
            Free(i);
            Guarded([&] {
                if (onComplete) onComplete();
            });
            continue;
        }
        const double leg = std::floor(forever && t.seconds <= 0 ? 0 : legs);
        float frac = static_cast<float>(legs - leg);
        // Odd legs run backwards: 1.25 legs leave 0.25, which becomes 0.75.
        if (pingPong && static_cast<int64_t>(leg) % 2 == 1) frac = 1 - frac;
        Apply(t, Evaluate(t.options.ease, frac));
    }
}

}  // namespace platform
