// Named delayed calls, tasks and tweens: everything the engine runs against its clocks.
#include <algorithm>
#include <cmath>

#include "platform/EngineCore.h"

namespace platform {
namespace {
// Sums of 1/60 s steps drift by a few ulps; a deadline this close counts as reached.
constexpr double kClockEpsilon = 1e-9;

// What a tween drives, and so which pointer it uses: position, scale and rotation act on the
// owner, the alphas and the fill cast the slot's target, and kFloat calls the setter.
enum TweenKind { kPosition, kScale, kRotation, kWidgetAlpha, kPanelAlpha, kFill, kFloat };

float LerpF(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

// ---- Delayed calls ----

void EngineCore::Invoke(Component& owner, std::string_view name, double seconds, std::function<void()> fn) {
    // Being in the scene is enough here; unlike StartTask, a disabled or inactive component may
    // still schedule calls.
    if (!owner.owner_ || !owner.owner_->inScene_) {
        LogMessage(LogType::Warning, "Invoke(\"" + std::string(name) + "\"): the component is not in the scene");
        return;
    }
    // Refused rather than cut short, since CancelInvoke and IsInvoking find a call by comparing
    // its name.
    if (name.size() > InvokeName::kMax) {
        LogMessage(LogType::Error, "Invoke(\"" + std::string(name) + "\"): a call name may have at most " +
                                       std::to_string(InvokeName::kMax) + " characters");
        return;
    }
    InvokeEntry entry;
    entry.owner = &owner;
    std::copy(name.begin(), name.end(), entry.name.text);
    entry.name.length = static_cast<uint8_t>(name.size());
    // A negative delay counts as 0. The same name may be queued several times; a new call does not
    // replace an earlier one.
    entry.due = gameTime + std::max(0.0, seconds);
    entry.serial = ++serial_;
    entry.fn = std::move(fn);
    // Kept sorted by due time, ties in the order made: upper_bound puts a new call after its equals.
    auto pos = std::upper_bound(invokes_.begin(), invokes_.end(), entry.due,
                                [](double due, const InvokeEntry& e) { return due < e.due; });
    invokes_.insert(pos, std::move(entry));
}

// Only marks the entries, because this may run inside a callback while PhaseCalls walks the list;
// PhaseCalls erases them later. Every pending call of that name is cancelled, or with `all` every
// call of the owner.
void EngineCore::CancelInvoke(const Component& owner, std::string_view name, bool all) {
    for (InvokeEntry& e : invokes_)
        if (!e.done && e.owner == &owner && (all || e.name == name)) {
            e.done = true;
            e.fn = nullptr;
        }
}

// A call is marked done before its function runs, so from inside its own callback it no longer
// counts as pending unless it was scheduled again.
bool EngineCore::IsInvoking(const Component& owner, std::string_view name, bool any) const {
    for (const InvokeEntry& e : invokes_)
        if (!e.done && e.owner == &owner && (any || e.name == name)) return true;
    return false;
}

// Runs the due calls in order of due time. Nothing is erased during the loop, so a callback that
// schedules calls can only push entries to higher indices: one pushed from i to i + 1 is met again
// there and skipped as done.
void EngineCore::PhaseCalls() {
    const uint64_t limit = serial_;
    bool anyDone = false;
    for (size_t i = 0; i < invokes_.size(); ++i) {
        InvokeEntry& e = invokes_[i];
        // The list is sorted by due time, so nothing after the first future entry can be due.
        // Cancelled entries beyond this point stay until a later sweep.
        if (e.due > gameTime + kClockEpsilon) break;
        if (e.done) {
            anyDone = true;
            continue;
        }
        if (e.serial > limit) continue;  // made while calls ran: next frame
        e.done = true;
        anyDone = true;
        // The callback may schedule more calls, which can move the entries: hold the function here.
        std::function<void()> fn = std::move(e.fn);
        Guard([&] {
            if (fn) fn();
        });
    }
    if (anyDone) {
        std::erase_if(invokes_, [](const InvokeEntry& e) { return e.done; });
    }
}

// ---- Tasks ----

TaskHandle EngineCore::StartTask(Component& owner, Task task) {
    if (!task.Valid()) return {};
    // Checked up front because the body starts running inside this very call, not on the next
    // frame.
    if (!owner.owner_ || !owner.owner_->inScene_ || owner.destroyPending_ || !owner.isActiveAndEnabled()) {
        LogMessage(LogType::Warning, "StartTask: " + owner.TypeName() + " on \"" +
                                         (owner.owner_ ? owner.owner_->name() : std::string("?")) +
                                         "\" is not active and enabled; the task does not start");
        return {};
    }
    uint32_t index;
    if (!freeTasks_.empty()) {
        index = freeTasks_.back();
        freeTasks_.pop_back();
    } else {
        index = static_cast<uint32_t>(tasks_.size());
        tasks_.emplace_back();
    }
    TaskSlot& slot = tasks_[index];
    slot.handle = task.Release();
    slot.owner = &owner;
    slot.live = true;
    slot.running = false;
    slot.stopRequested = false;
    // Taken before the first resume: the body may run to its end at once, which frees the slot and
    // raises its generation. The caller then gets a handle that already reads as not running.
    // `slot` must not be used after the resume either, as the body may start tasks and grow
    // tasks_.
    const TaskHandle handle{index, slot.generation};
    ResumeTask(index);
    return handle;
}

// Turns the wait the coroutine left in its promise into a deadline, counted from the current
// clock: a wait of 0.5 s made at game time 5 is due at 5.5. The frame and serial tell PhaseTasks
// whether the wait is new.
void EngineCore::ArmTask(TaskSlot& slot) {
    const detail::TaskWait& wait = slot.handle.promise().wait;
    slot.armedFrame = frameCount;
    slot.armedSerial = ++serial_;
    if (wait.kind == detail::WaitKind::GameSeconds) slot.until = gameTime + wait.seconds;
    else if (wait.kind == detail::WaitKind::RealSeconds) slot.until = realTime + wait.seconds;
}

void EngineCore::ResumeTask(uint32_t index) {
    Task::Handle handle = tasks_[index].handle;
    tasks_[index].running = true;
    // Clears the wait that has just ended, so an old one cannot be armed again by ArmTask.
    tasks_[index].handle.promise().wait = {};
    bool failed = false;
    try {
        handle.resume();
    } catch (const std::exception& e) {
        LogMessage(LogType::Exception, e.what());
        failed = true;
    } catch (...) {
        LogMessage(LogType::Exception, "unknown exception in a task");
        failed = true;
    }
    // Looked up afresh, since the coroutine may have started other tasks and moved the slots.
    TaskSlot& slot = tasks_[index];
    slot.running = false;
    // A stop asked for while the body ran takes effect here, once it has suspended; destroying a
    // coroutine that is still executing is undefined behaviour. A task that threw is freed too and
    // never resumed.
    if (failed || handle.done() || slot.stopRequested) {
        FreeTask(index);
        return;
    }
    ArmTask(slot);
}

// Releases the slot and then destroys the coroutine. The slot is already back on the free list by
// then, so a destructor that starts a task may reuse it.
void EngineCore::FreeTask(uint32_t index) {
    TaskSlot& slot = tasks_[index];
    if (!slot.live) return;
    Task::Handle handle = slot.handle;
    slot.handle = {};
    slot.owner = nullptr;
    slot.live = false;
    slot.stopRequested = false;
    // Makes every handle to the finished task stale; 0 is skipped when the counter wraps.
    if (++slot.generation == 0) slot.generation = 1;
    freeTasks_.push_back(index);
    // Last: the coroutine's locals may do anything in their destructors.
    if (handle) handle.destroy();
}

void EngineCore::StopTask(TaskHandle handle) {
    if (!handle || handle.slot >= tasks_.size()) return;
    TaskSlot& slot = tasks_[handle.slot];
    if (!slot.live || slot.generation != handle.generation) return;
    // The task is stopping itself, directly or through something it called, so its frame must
    // survive until ResumeTask gets control back.
    if (slot.running) slot.stopRequested = true;
    else FreeTask(handle.slot);
}

void EngineCore::StopTasksOf(const Component& owner) {
    for (uint32_t i = 0; i < tasks_.size(); ++i) {
        TaskSlot& slot = tasks_[i];
        if (!slot.live || slot.owner != &owner) continue;
        if (slot.running) slot.stopRequested = true;
        else FreeTask(i);
    }
}

// A task asked to stop already counts as not running, even while its body is still on the way to
// its next suspension.
bool EngineCore::IsTaskRunning(TaskHandle handle) const {
    if (!handle || handle.slot >= tasks_.size()) return false;
    const TaskSlot& slot = tasks_[handle.slot];
    return slot.live && slot.generation == handle.generation && !slot.stopRequested;
}

// Serves two kinds of pass: with endOfFrame only the EndOfFrame waits are looked at, without it
// all the others. The loop goes by index because a resumed task may add slots.
void EngineCore::PhaseTasks(bool endOfFrame) {
    const uint64_t limit = serial_;
    for (uint32_t i = 0; i < tasks_.size(); ++i) {
        TaskSlot& slot = tasks_[i];
        // Leaves out waits armed during this pass. Without the serial check, a task started by a
        // resumed one could land in a later slot and be resumed again in the same pass.
        if (!slot.live || slot.running || slot.stopRequested || slot.armedSerial > limit) continue;
        const detail::TaskWait& wait = slot.handle.promise().wait;
        // All waits but EndOfFrame need a later frame than the one they were armed in, so even a
        // wait of 0 seconds lasts one frame. EndOfFrame may be met in the same frame.
        const bool later = slot.armedFrame < frameCount;
        bool due = false;
        switch (wait.kind) {
        case detail::WaitKind::EndOfFrame: due = endOfFrame; break;
        case detail::WaitKind::None:
        case detail::WaitKind::NextFrame: due = !endOfFrame && later; break;
        case detail::WaitKind::GameSeconds: due = !endOfFrame && later && gameTime + kClockEpsilon >= slot.until; break;
        case detail::WaitKind::RealSeconds: due = !endOfFrame && later && realTime + kClockEpsilon >= slot.until; break;
        case detail::WaitKind::Until:
            if (!endOfFrame && later) {
                bool failed = false;
                try {
                    due = wait.check(wait.context);
                } catch (const std::exception& e) {
                    LogMessage(LogType::Exception, e.what());
                    failed = true;
                } catch (...) {
                    LogMessage(LogType::Exception, "unknown exception in a task's condition");
                    failed = true;
                }
                // A condition that throws ends its task; the exception is logged and does not
                // reach the coroutine's own code.
                if (failed) {
                    FreeTask(i);
                    continue;
                }
            }
            break;
        }
        if (due) ResumeTask(i);
    }
}

// ---- Tweens ----

float Evaluate(Ease ease, float t) {
    // Only the input is clamped; the result may leave 0..1 (see OutBack).
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265358979f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // Two half curves that meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - (1 - t) * (1 - t) * (1 - t);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    case Ease::InSine: return 1 - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return 0.5f * (1 - std::cos(t * kPi));
    case Ease::OutBack: {
        constexpr float c1 = 1.70158f, c3 = c1 + 1;
        const float u = t - 1;
        // Passes 1 before settling on it: at t = 0.5, u is -0.5 and the result is about 1.088.
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    }
    return t;
}

// Fills a free or new slot; nothing moves until PhaseTweens reaches it. The slot keeps plain
// pointers to owner and target, so the tween has to be stopped before either is destroyed.
// `target` must point to the type that `kind` is cast to in ApplyTween.
TweenHandle EngineCore::AddTween(GameObject& owner, int kind, void* target, Vec2 from, Vec2 to, bool fromCurrent,
                                 float seconds, TweenOptions options, std::function<void(float)> setter) {
    if (!owner.inScene_ || owner.destroyPending_) {
        LogMessage(LogType::Warning, "Tween: \"" + owner.name() + "\" is not in the scene; nothing moves");
        return {};
    }
    uint32_t index;
    if (!freeTweens_.empty()) {
        index = freeTweens_.back();
        freeTweens_.pop_back();
    } else {
        index = static_cast<uint32_t>(tweens_.size());
        tweens_.emplace_back();
    }
    TweenSlot& t = tweens_[index];
    t.owner = &owner;
    t.target = target;
    t.kind = kind;
    t.from = from;
    t.to = to;
    t.fromCurrent = fromCurrent;
    t.seconds = seconds;
    t.elapsed = 0;
    t.options = std::move(options);
    // 0 loops means one; a negative count runs until stopped.
    if (t.options.loops == 0) t.options.loops = 1;
    t.setter = std::move(setter);
    t.live = true;
    t.createdSerial = ++serial_;
    return TweenHandle(index, t.generation);
}

// Raising the generation makes old handles stale, so a Stop() through one cannot hit the tween
// that takes the slot next.
void EngineCore::FreeTween(uint32_t index) {
    TweenSlot& t = tweens_[index];
    if (!t.live) return;
    t.live = false;
    t.owner = nullptr;
    t.target = nullptr;
    // The functions are replaced when the slot is reused: one of them may be running right now.
    if (++t.generation == 0) t.generation = 1;
    freeTweens_.push_back(index);
}

// Generation 0 belongs to no tween, so a handle holding it never matches.
bool EngineCore::IsTweenRunning(uint32_t slot, uint32_t generation) const {
    return generation != 0 && slot < tweens_.size() && tweens_[slot].live && tweens_[slot].generation == generation;
}

void EngineCore::StopTween(uint32_t slot, uint32_t generation) {
    if (IsTweenRunning(slot, generation)) FreeTween(slot);
}

// Compares addresses with both pointers: a GameObject stops everything it owns, a widget or panel
// only the tweens that drive it.
void EngineCore::StopTweensOf(const void* ownerOrTarget) {
    for (uint32_t i = 0; i < tweens_.size(); ++i) {
        const TweenSlot& t = tweens_[i];
        if (t.live && (t.owner == ownerOrTarget || t.target == ownerOrTarget)) FreeTween(i);
    }
}

// Includes tweens still in their delay and those held up by an inactive owner.
int EngineCore::RunningTweens() const {
    int n = 0;
    for (const TweenSlot& t : tweens_) n += t.live ? 1 : 0;
    return n;
}

// Reads the start value for tweens made without one. kFloat has no property to read, so its `from`
// stays as given.
void EngineCore::CaptureFrom(TweenSlot& t) {
    switch (t.kind) {
    case kPosition: t.from = t.owner->localPosition(); break;
    case kScale: t.from = t.owner->localScale(); break;
    case kRotation: t.from = {t.owner->localRotation(), 0}; break;
    case kWidgetAlpha: t.from = {static_cast<Widget*>(t.target)->alpha, 0}; break;
    case kPanelAlpha: t.from = {static_cast<Panel*>(t.target)->alpha, 0}; break;
    case kFill: t.from = {static_cast<Sprite*>(t.target)->fillAmount, 0}; break;
    default: break;
    }
}

void EngineCore::ApplyTween(TweenSlot& t, float f) {
    switch (t.kind) {
    case kPosition: t.owner->SetLocalPosition(Vec2::Lerp(t.from, t.to, f)); break;
    case kScale: t.owner->SetLocalScale(Vec2::Lerp(t.from, t.to, f)); break;
    case kRotation: t.owner->SetLocalRotation(LerpF(t.from.x, t.to.x, f)); break;
    case kWidgetAlpha: static_cast<Widget*>(t.target)->alpha = LerpF(t.from.x, t.to.x, f); break;
    case kPanelAlpha: static_cast<Panel*>(t.target)->alpha = LerpF(t.from.x, t.to.x, f); break;
    case kFill: static_cast<Sprite*>(t.target)->fillAmount = LerpF(t.from.x, t.to.x, f); break;
    case kFloat: {
        const float value = LerpF(t.from.x, t.to.x, f);
        Guard([&] {
            if (t.setter) t.setter(value);
        });
        break;
    }
    }
}

// Advances each tween by this frame's step and applies the eased value. Time is counted in legs,
// one leg being a single run of `seconds`; a ping-pong loop is two legs, there and back.
void EngineCore::PhaseTweens() {
    const uint64_t limit = serial_;
    for (uint32_t i = 0; i < tweens_.size(); ++i) {
        TweenSlot& t = tweens_[i];
        // An inactive owner freezes its tweens: elapsed stands still and they go on from there
        // later. Tweens made during this pass wait for the next one.
        if (!t.live || t.createdSerial > limit || !t.owner->activeInHierarchy_) continue;
        t.elapsed += t.options.realTime ? unscaledDeltaTime : deltaTime;
        if (t.elapsed < t.options.delaySeconds) continue;
        // Read when the delay is over, not when the tween was made, so it starts from wherever the
        // object is by then.
        if (t.fromCurrent) {
            CaptureFrom(t);
            t.fromCurrent = false;
        }
        const bool pingPong = t.options.pingPong;
        // With delay 1 and seconds 2, an elapsed time of 4.5 is 1.75 legs. A duration of 0 counts
        // as endlessly many legs, so a finite tween ends on its first step after the delay.
        const double legs = t.seconds > 0 ? (t.elapsed - t.options.delaySeconds) / t.seconds : 1e300;
        const bool forever = t.options.loops < 0;
        const double totalLegs = static_cast<double>(std::max(1, t.options.loops)) * (pingPong ? 2 : 1);
        // Sets the end value itself instead of a fraction, so a long frame cannot leave the tween
        // short of it or past it. A ping-pong ends where it began, hence 0.
        if (!forever && legs + kClockEpsilon >= totalLegs) {
            ApplyTween(tweens_[i], Evaluate(t.options.ease, pingPong ? 0.0f : 1.0f));
            TweenSlot& done = tweens_[i];
            if (!done.live) continue;  // the setter stopped it
            // Moved out and the slot freed before the call, so onComplete sees the tween as
            // finished and may start another in the same slot.
            std::function<void()> onComplete = std::move(done.options.onComplete);
            FreeTween(i);
            Guard([&] {
                if (onComplete) onComplete();
            });
            continue;
        }
        // An endless tween without duration stays on leg 0, as 1e300 would not fit the int64_t
        // below.
        const double leg = std::floor(forever && t.seconds <= 0 ? 0 : legs);
        float frac = static_cast<float>(legs - leg);
        // Odd legs run backwards: 1.75 legs give a fraction of 0.75, turned into 0.25. Mirroring
        // before the easing makes the way back retrace the same curve.
        if (pingPong && static_cast<int64_t>(leg) % 2 == 1) frac = 1 - frac;
        ApplyTween(t, Evaluate(t.options.ease, frac));
    }
}

// ---- Tween facade ----

bool TweenHandle::IsRunning() const {
    // With no engine running a handle just reads as not running, and Stop() does nothing.
    EngineCore* core = EngineCore::TryCurrent();
    return core && core->IsTweenRunning(slot_, generation_);
}
void TweenHandle::Stop() {
    if (EngineCore* core = EngineCore::TryCurrent()) core->StopTween(slot_, generation_);
}

// Without a start value `from` is a dummy and fromCurrent is true, so PhaseTweens captures the
// real one; the overload with `from` passes false.
TweenHandle Tween::Position(GameObject& target, Vec2 to, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target, kPosition, nullptr, {}, to, true, seconds, std::move(options), {});
}
TweenHandle Tween::Position(GameObject& target, Vec2 from, Vec2 to, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target, kPosition, nullptr, from, to, false, seconds, std::move(options), {});
}
TweenHandle Tween::Scale(GameObject& target, Vec2 to, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target, kScale, nullptr, {}, to, true, seconds, std::move(options), {});
}
TweenHandle Tween::Scale(GameObject& target, Vec2 from, Vec2 to, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target, kScale, nullptr, from, to, false, seconds, std::move(options), {});
}
// Single numbers travel in the x of the from and to vectors.
TweenHandle Tween::Rotation(GameObject& target, float toDegrees, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target, kRotation, nullptr, {}, {toDegrees, 0}, true, seconds, std::move(options), {});
}
TweenHandle Tween::Alpha(Widget& target, float to, float seconds, TweenOptions options) {
    // The widget's object is the owner, so the tween pauses with it and Tween::StopAll on that
    // object ends it.
    return EngineCore::Current().AddTween(target.gameObject(), kWidgetAlpha, &target, {}, {to, 0}, true, seconds,
                                          std::move(options), {});
}
TweenHandle Tween::Alpha(Panel& target, float to, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target.gameObject(), kPanelAlpha, &target, {}, {to, 0}, true, seconds,
                                          std::move(options), {});
}
TweenHandle Tween::Fill(Sprite& target, float to, float seconds, TweenOptions options) {
    return EngineCore::Current().AddTween(target.gameObject(), kFill, &target, {}, {to, 0}, true, seconds,
                                          std::move(options), {});
}
TweenHandle Tween::Float(GameObject& owner, float from, float to, float seconds, std::function<void(float)> setter,
                         TweenOptions options) {
    // The owner is not changed; it only ties the setter's tween to an object's life and activity.
    return EngineCore::Current().AddTween(owner, kFloat, nullptr, {from, 0}, {to, 0}, false, seconds, std::move(options),
                                          std::move(setter));
}
void Tween::StopAll(GameObject& owner) {
    if (EngineCore* core = EngineCore::TryCurrent()) core->StopTweensOf(&owner);
}
int Tween::RunningCount() { return EngineCore::Current().RunningTweens(); }

}  // namespace platform
