#pragma once
// Named delayed calls and coroutine tasks, each owned by a component, on the engine's clocks. Internal to
// src/platform/: game code reaches it through Component (Invoke, StartTask, ...).
//
// Calls and tasks share one slot table and one id pool: a TaskHandle names a slot and the generation it
// had, so a handle to a finished task never reaches the call or task that reuses its slot. Pending calls
// are also kept in a queue sorted by due time (ties in the order made), holding only slot ids.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/FrameClock.h"
#include "platform/IdPool.h"
#include "platform/Task.h"

namespace platform {

class Component;

class Scheduler {
public:
    explicit Scheduler(const FrameClock& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Call names are short identifiers kept inline, so scheduling a call during play allocates nothing.
    static constexpr size_t kMaxCallName = 47;

    void Invoke(Component& owner, std::string_view name, double seconds, std::function<void()> fn);
    // One name, or every call of the owner when `all`.
    void CancelInvoke(const Component& owner, std::string_view name, bool all);
    bool IsInvoking(const Component& owner, std::string_view name, bool any) const;

    TaskHandle StartTask(Component& owner, Task task);
    void StopTask(TaskHandle handle);
    void StopTasksOf(const Component& owner);
    bool IsTaskRunning(TaskHandle handle) const;

    // Frame phases: the calls that are due (a call made meanwhile waits for the next frame), then the tasks
    // whose wait is over; with `endOfFrame`, only the tasks waiting for the end of the frame.
    void RunDueCalls();
    void RunTasks(bool endOfFrame);

    // Drops every call and destroys every task (engine shutdown).
    void Clear();

private:
    enum class Kind : uint8_t { Free, Call, Task };
    struct CallName {
        char text[kMaxCallName + 1] = {};
        uint8_t length = 0;
        std::string_view view() const { return {text, length}; }
    };
    struct Slot {
        Kind kind = Kind::Free;
        uint32_t generation = 1;  // bumped each time the slot is freed
        Component* owner = nullptr;
        // Call.
        CallName name;
        uint64_t callSerial = 0;  // matches the queue entry that stands for it
        std::function<void()> fn;
        // Task.
        Task::Handle handle{};
        bool running = false;
        bool stopRequested = false;
        double until = 0;
        int64_t armedFrame = 0;
        uint64_t armedSerial = 0;
    };
    struct QueuedCall {
        double due;
        uint64_t serial;
        uint32_t id;
    };

    uint32_t NewSlot(Kind kind, Component& owner);
    void FreeSlot(uint32_t id);
    bool IsLiveCall(const QueuedCall& q) const;
    void ResumeTask(uint32_t id);
    void FreeTask(uint32_t id);
    void ArmTask(Slot& slot);

    const FrameClock& clock_;
    IdPool ids_;
    std::vector<Slot> slots_;
    std::vector<QueuedCall> queue_;
    size_t staleInQueue_ = 0;  // queue entries whose call was cancelled
    uint64_t serial_ = 0;
};

}  // namespace platform
