/*
 * Runs delayed calls and coroutine tasks for components out of one table of slots. Invoke puts a
 * call in a slot and in the time-sorted queue, which RunDueCalls walks from the front. StartTask
 * runs a coroutine up to its first wait, ArmTask records when that wait ends, and RunTasks scans
 * the slots and resumes what is due. One counter, serial_, numbers both calls and waits, so a pass
 * can leave alone what was made while it ran. Calls and tasks can themselves schedule more and
 * grow slots_, so a Slot reference must not be used after running one.
 */
#include "platform/Scheduler.h"

#include <algorithm>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Guard.h"
#include "platform/Log.h"

namespace platform {

// The clock is held by reference and must outlive the scheduler.
Scheduler::Scheduler(const FrameClock& clock) : clock_(clock) {
    // Room for a typical scene's managers, so the first frames do not grow these.
    slots_.reserve(256);
    queue_.reserve(256);
    ids_.Reserve(256);
}

Scheduler::~Scheduler() { Clear(); }

// May grow slots_, so callers take their Slot reference only after this returns.
uint32_t Scheduler::NewSlot(Kind kind, Component& owner) {
    const uint32_t id = ids_.Acquire();
    if (id >= slots_.size()) slots_.resize(id + 1);
    Slot& slot = slots_[id];
    slot.kind = kind;
    slot.owner = &owner;
    return id;
}

void Scheduler::FreeSlot(uint32_t id) {
    Slot& slot = slots_[id];
    slot.kind = Kind::Free;
    slot.owner = nullptr;
    slot.fn = nullptr;
    // Generation 0 means "no task" in a TaskHandle, so a counter that wraps from 4294967295 to 0
    // moves on to 1.
    if (++slot.generation == 0) slot.generation = 1;
    ids_.Release(id);
}

// ---- Delayed calls ----

void Scheduler::Invoke(Component& owner, std::string_view name, double seconds, std::function<void()> fn) {
    if (!owner.owner_ || owner.owner_->isTemplate()) {
        LogMessage(LogType::Warning, "Invoke(\"" + std::string(name) + "\"): the component is not in the scene");
        return;
    }
    // The length limit also keeps the copy below inside the slot's fixed buffer.
    if (name.size() > kMaxCallName) {
        LogMessage(LogType::Error, "Invoke(\"" + std::string(name) + "\"): a call name may have at most " +
                                       std::to_string(kMaxCallName) + " characters");
        return;
    }
    const uint32_t id = NewSlot(Kind::Call, owner);
    Slot& slot = slots_[id];
    std::copy(name.begin(), name.end(), slot.name.text);
    slot.name.length = static_cast<uint8_t>(name.size());
    slot.callSerial = ++serial_;
    slot.fn = std::move(fn);
    // A negative delay counts as 0, so the call is due in the next pass and never sorts before the
    // present time.
    const QueuedCall q{clock_.gameTime + std::max(0.0, seconds), slot.callSerial, id};
    // Ties in the order made: upper_bound puts a new call after its equals.
    auto pos = std::upper_bound(queue_.begin(), queue_.end(), q.due,
                                [](double due, const QueuedCall& e) { return due < e.due; });
    queue_.insert(pos, q);
}

// The serial is compared as well as the kind because a freed slot may already hold a newer call:
// an entry with serial 7 does not match a slot reused by call 12.
bool Scheduler::IsLiveCall(const QueuedCall& q) const {
    const Slot& slot = slots_[q.id];
    return slot.kind == Kind::Call && slot.callSerial == q.serial;
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view name, bool all) {
    for (uint32_t id = 0; id < slots_.size(); ++id) {
        Slot& slot = slots_[id];
        if (slot.kind != Kind::Call || slot.owner != &owner || !(all || slot.name.view() == name)) continue;
        // Its queue entry stays until the queue is next swept; it no longer matches the slot.
        FreeSlot(id);
        ++staleInQueue_;
    }
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name, bool any) const {
    for (const Slot& slot : slots_)
        if (slot.kind == Kind::Call && slot.owner == &owner && (any || slot.name.view() == name)) return true;
    return false;
}

void Scheduler::RunDueCalls() {
    // Calls numbered above this were made during the pass.
    const uint64_t limit = serial_;
    // By index: a call may schedule more calls, which inserts into the queue (never before what has run).
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, since a call that schedules another may reallocate the queue.
        const QueuedCall q = queue_[i];
        // The queue is sorted by due time, so nothing after the first entry still in the future
        // can be due.
        if (q.due > clock_.gameTime + FrameClock::kEpsilon) break;
        if (!IsLiveCall(q)) continue;
        if (q.serial > limit) continue;  // made while calls ran: next frame
        // Freed before it runs, so IsInvoking inside the call no longer sees it.
        std::function<void()> fn = std::move(slots_[q.id].fn);
        FreeSlot(q.id);
        ++staleInQueue_;
        Guarded([&] {
            if (fn) fn();
        });
    }
    // One sweep after the loop removes the entries of calls that ran or were cancelled; erasing
    // inside the loop would shift the indexes it walks by.
    if (staleInQueue_ > 0) {
        std::erase_if(queue_, [this](const QueuedCall& q) { return !IsLiveCall(q); });
        staleInQueue_ = 0;
    }
}

// ---- Tasks ----

TaskHandle Scheduler::StartTask(Component& owner, Task task) {
    // On each early return the Task parameter still owns the coroutine and destroys it unrun.
    if (!task.Valid()) return {};
    if (!owner.owner_ || owner.owner_->isTemplate() || owner.destroyPending_ || !owner.isActiveAndEnabled()) {
        LogMessage(LogType::Warning, "StartTask: " + owner.TypeName() + " on \"" +
                                         (owner.owner_ ? owner.owner_->name() : std::string("?")) +
                                         "\" is not active and enabled; the task does not start");
        return {};
    }
    const uint32_t id = NewSlot(Kind::Task, owner);
    Slot& slot = slots_[id];
    slot.handle = task.Release();
    slot.running = false;
    slot.stopRequested = false;
    // Taken before the first run: the body may finish at once, which frees the slot and bumps its
    // generation, or it may start other tasks and move the slots. In the first case the returned
    // handle simply reports "not running".
    const TaskHandle handle{id, slot.generation};
    ResumeTask(id);
    return handle;
}

void Scheduler::ArmTask(Slot& slot) {
    const detail::TaskWait& wait = slot.handle.promise().wait;
    slot.armedFrame = clock_.frameCount;
    // A fresh serial for every wait puts it above the limit of a RunTasks pass already under way,
    // so that pass cannot resume the task twice.
    slot.armedSerial = ++serial_;
    if (wait.kind == detail::WaitKind::GameSeconds) slot.until = clock_.gameTime + wait.seconds;
    else if (wait.kind == detail::WaitKind::RealSeconds) slot.until = clock_.realTime + wait.seconds;
}

void Scheduler::ResumeTask(uint32_t id) {
    Task::Handle handle = slots_[id].handle;
    slots_[id].running = true;
    // Cleared so that no earlier wait carries over; a kind left at None is treated like NextFrame.
    handle.promise().wait = {};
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
    // The task may have started others, which can move the slots: look it up again.
    Slot& slot = slots_[id];
    slot.running = false;
    // A stop asked for while the body ran takes effect here, once the coroutine is suspended and
    // may be destroyed.
    if (failed || handle.done() || slot.stopRequested) {
        FreeTask(id);
        return;
    }
    ArmTask(slot);
}

void Scheduler::FreeTask(uint32_t id) {
    Slot& slot = slots_[id];
    if (slot.kind != Kind::Task) return;
    Task::Handle handle = slot.handle;
    // The slot is emptied and released before the coroutine is destroyed, so destructors that call
    // back into the scheduler find a consistent table.
    slot.handle = {};
    slot.stopRequested = false;
    FreeSlot(id);
    // Last: the coroutine's locals may do anything in their destructors.
    if (handle) handle.destroy();
}

void Scheduler::StopTask(TaskHandle handle) {
    if (!handle || handle.slot >= slots_.size()) return;
    Slot& slot = slots_[handle.slot];
    if (slot.kind != Kind::Task || slot.generation != handle.generation) return;
    // A coroutine must not be destroyed while it is executing, so a task that stops itself is only
    // marked, and ResumeTask frees it at its next suspension.
    if (slot.running) slot.stopRequested = true;
    else FreeTask(handle.slot);
}

void Scheduler::StopTasksOf(const Component& owner) {
    for (uint32_t id = 0; id < slots_.size(); ++id) {
        Slot& slot = slots_[id];
        if (slot.kind != Kind::Task || slot.owner != &owner) continue;
        if (slot.running) slot.stopRequested = true;
        else FreeTask(id);
    }
}

bool Scheduler::IsTaskRunning(TaskHandle handle) const {
    if (!handle || handle.slot >= slots_.size()) return false;
    const Slot& slot = slots_[handle.slot];
    // A task marked to stop already counts as ended, though its body may still be executing.
    return slot.kind == Kind::Task && slot.generation == handle.generation && !slot.stopRequested;
}

void Scheduler::RunTasks(bool endOfFrame) {
    const uint64_t limit = serial_;
    for (uint32_t id = 0; id < slots_.size(); ++id) {
        Slot& slot = slots_[id];
        if (slot.kind != Kind::Task || slot.running || slot.stopRequested || slot.armedSerial > limit) continue;
        const detail::TaskWait& wait = slot.handle.promise().wait;
        // Timed, next-frame and condition waits need a later frame: armed in frame 10, they are
        // first looked at in frame 11. EndOfFrame skips this test, so a wait begun in frame 10's
        // Update ends after that same frame's drawing.
        const bool later = slot.armedFrame < clock_.frameCount;
        const double eps = FrameClock::kEpsilon;
        bool due = false;
        switch (wait.kind) {
        case detail::WaitKind::EndOfFrame: due = endOfFrame; break;
        case detail::WaitKind::None:
        case detail::WaitKind::NextFrame: due = !endOfFrame && later; break;
        case detail::WaitKind::GameSeconds: due = !endOfFrame && later && clock_.gameTime + eps >= slot.until; break;
        case detail::WaitKind::RealSeconds: due = !endOfFrame && later && clock_.realTime + eps >= slot.until; break;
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
                if (failed) {
                    // A condition that throws ends its task, as an exception in the body does.
                    FreeTask(id);
                    continue;
                }
            }
            break;
        }
        if (due) ResumeTask(id);
    }
}

void Scheduler::Clear() {
    // Tasks go first, so a call scheduled by a coroutine local's destructor is still dropped by
    // the second loop.
    for (uint32_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].kind == Kind::Task) FreeTask(id);
    for (uint32_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].kind == Kind::Call) FreeSlot(id);
    queue_.clear();
    staleInQueue_ = 0;
}

}  // namespace platform
