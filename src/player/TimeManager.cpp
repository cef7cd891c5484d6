/*
 * Keeps one process-wide difference between server and device time and adds it to each reading of
 * the device clock.
 */
#include "player/TimeManager.h"

#include "base/Log.h"

namespace {
std::chrono::nanoseconds& DiffState() {
    static std::chrono::nanoseconds diff{0};
    return diff;
}
}  // namespace

void TimeManager::SetTimeDiff(std::string_view serverTimeString) {
    if (serverTimeString.empty()) return;
    const std::optional<CalendarTime> server = ParseIso8601(serverTimeString);
    if (!server) {
        Log::Warning("[TimeManager] unreadable server time \"{0}\"", serverTimeString);
        return;
    }
    // Replaces the earlier difference instead of adding to it. Server 12:00:05 at device 12:00:00
    // gives +5 s.
    DiffState() = *server - CalendarClock::UtcNow();
}

CalendarTime TimeManager::UtcNow() { return CalendarClock::UtcNow() + DiffState(); }
CalendarTime TimeManager::Now() { return UtcNow(); }
std::chrono::nanoseconds TimeManager::Diff() { return DiffState(); }
void TimeManager::Reset() { DiffState() = std::chrono::nanoseconds{0}; }
