#pragma once
// Timed tasks: C++20 coroutines owned by a component.
//
//   Task PlayPlane::Fire() {
//       while (bIsShot) { MakeBullet(); co_await platform::WaitSeconds{GamePlayManager::Instance()->fBulletSpeed}; }
//   }
//   shotTask = StartTask(Fire());
//
// StartTask runs the body at once up to its first co_await. The engine resumes suspended tasks in the frame
// phase "delayed calls and tasks" (after Update), except EndOfFrame, which resumes after drawing. A task is
// destroyed (never resumed again; its locals are destroyed) when it returns, when StopTask/StopAllTasks is
// called, or when its owner component is disabled, its object deactivated, or destroyed.
// A task's coroutine frame is allocated once when the task is created; waiting allocates nothing.
#include <coroutine>
#include <cstdint>
#include <utility>

namespace platform {

namespace detail {
enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until };

// What a suspended task waits for; written by the awaitables, read by the engine.
struct TaskWait {
    WaitKind kind = WaitKind::None;
    double seconds = 0;                       // GameSeconds / RealSeconds: how long, from the moment of waiting
    bool (*check)(void* context) = nullptr;   // Until: true when the task may go on
    void* context = nullptr;
};
}  // namespace detail

// The return type of a task coroutine. Move-only; a Task that is never started is destroyed unrun.
class Task {
public:
    struct promise_type {
        detail::TaskWait wait;

        Task get_return_object() noexcept { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Rethrown to whoever resumed the task: the engine reports it to the log and drops the task.
        void unhandled_exception() { throw; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine to its runner (the engine).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle handle) : handle_(handle) {}
    Handle handle_{};
};

// Identifies a started task; stays valid (and reports "not running") after the task ends.
struct TaskHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 = no task
    explicit operator bool() const { return generation != 0; }
    bool operator==(const TaskHandle&) const = default;
};

namespace detail {
struct AwaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after Update.
struct NextFrame : detail::AwaitBase {
    void await_suspend(Task::Handle h) const noexcept { h.promise().wait = {detail::WaitKind::NextFrame, 0, nullptr, nullptr}; }
};

// Resumes after this frame is drawn (or after the next frame's drawing when already past it).
struct EndOfFrame : detail::AwaitBase {
    void await_suspend(Task::Handle h) const noexcept { h.promise().wait = {detail::WaitKind::EndOfFrame, 0, nullptr, nullptr}; }
};

// Resumes in the first frame whose game time is at least `seconds` of game time after the wait began
// (never in the same frame). Game time stops while the time scale is 0.
struct WaitSeconds : detail::AwaitBase {
    double seconds = 0;
    explicit WaitSeconds(double s) : seconds(s) {}
    void await_suspend(Task::Handle h) const noexcept {
        h.promise().wait = {detail::WaitKind::GameSeconds, seconds, nullptr, nullptr};
    }
};

// As WaitSeconds, on real time (unaffected by the time scale).
struct WaitRealSeconds : detail::AwaitBase {
    double seconds = 0;
    explicit WaitRealSeconds(double s) : seconds(s) {}
    void await_suspend(Task::Handle h) const noexcept {
        h.promise().wait = {detail::WaitKind::RealSeconds, seconds, nullptr, nullptr};
    }
};

// Goes on at once when the condition already holds; otherwise checks it once per frame, from the next frame on,
// in the task phase. The predicate lives in the coroutine frame: no allocation.
template <typename Predicate>
struct WaitUntil {
    Predicate predicate;
    explicit WaitUntil(Predicate p) : predicate(std::move(p)) {}
    bool await_ready() { return static_cast<bool>(predicate()); }
    void await_suspend(Task::Handle h) noexcept {
        h.promise().wait = {detail::WaitKind::Until, 0,
                            [](void* self) { return static_cast<bool>((*static_cast<Predicate*>(self))()); },
                            &predicate};
    }
    void await_resume() const noexcept {}
};
template <typename Predicate>
WaitUntil(Predicate) -> WaitUntil<Predicate>;

}  // namespace platform
