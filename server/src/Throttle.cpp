#include "Throttle.h"

#include <algorithm>

namespace volleyserver {

namespace {
// An entry untouched this long is dropped, locks and all.
constexpr auto ForgetAfter = std::chrono::hours(24);
// Above this many entries, stale ones are swept on the next failure, so that many names or
// addresses cannot grow the map without end.
constexpr size_t SweepAbove = 100000;

int64_t SecondsUntil(Throttle::Clock::time_point until, Throttle::Clock::time_point now) {
    if (until <= now) return 0;
    // Rounded up: a client that waits exactly this long is let in.
    return std::chrono::ceil<std::chrono::seconds>(until - now).count();
}
}  // namespace

int64_t Throttle::WaitSeconds(const std::string& key, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    const auto it = entries_.find(key);
    return it == entries_.end() ? 0 : SecondsUntil(it->second.lockedUntil, now);
}

int64_t Throttle::Fail(const std::string& key, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    if (entries_.size() > SweepAbove) Sweep(now);
    Entry& entry = entries_[key];
    if (now - entry.lastSeen > ForgetAfter) entry = Entry{};
    entry.lastSeen = now;
    if (entry.failures == 0 || now - entry.windowStart > rule_.window) {
        entry.failures = 0;
        entry.windowStart = now;
    }
    entry.failures += 1;
    if (entry.failures < rule_.failures) return 0;
    // Locked: the count starts again, and the next lock of this key lasts twice as long.
    const int doublings = std::min(entry.locks, 20);
    const auto length = std::min<std::chrono::seconds>(rule_.firstLock * (int64_t{1} << doublings), rule_.longestLock);
    entry.locks += 1;
    entry.failures = 0;
    entry.lockedUntil = now + length;
    return SecondsUntil(entry.lockedUntil, now);
}

void Throttle::Reset(const std::string& key) {
    std::lock_guard guard(mutex_);
    entries_.erase(key);
}

void Throttle::Sweep(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& item) {
        const Entry& entry = item.second;
        return entry.lockedUntil <= now && now - entry.lastSeen > rule_.window;
    });
}

}  // namespace volleyserver
