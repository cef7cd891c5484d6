#pragma once
// The game's clock that follows the game server: every answer's "PacketTime" measures how far the
// server is from the device's calendar clock, and that difference is added whenever the game asks
// for the time. Reward timers the server also sees run on this clock; the daily counters do not.
// Held for the process only: every launch starts on the device clock again.
#include <chrono>
#include <string_view>

#include "base/CalendarClock.h"

class TimeManager {
public:
    // Empty text changes nothing; text that is not an ISO 8601 time is ignored (the answer itself
    // is still delivered by the caller).
    static void SetTimeDiff(std::string_view serverTimeString);
    // The device's calendar time plus the difference. Now and UtcNow name the same instant; Now is
    // the one the game reads, UtcNow where a UTC value is meant.
    static CalendarTime UtcNow();
    static CalendarTime Now();
    static std::chrono::nanoseconds Diff();
    // Back to the device clock (a new launch; tests).
    static void Reset();
};
