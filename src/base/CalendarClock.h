#pragma once
// The calendar clock: dates and times of day (daily counters, guest ids, reward timers).
// By default it is the wall clock. `--clock ISO` fixes its start; from then on it moves only when
// the frame loop advances it by the real seconds of each frame (simulated headless, measured on
// the desktop), so a headless run with a fixed start is repeatable.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using CalendarTime = std::chrono::sys_time<std::chrono::nanoseconds>;

class CalendarClock {
public:
    static CalendarTime UtcNow();
    // Whole seconds since 1970-01-01 00:00:00 UTC, fraction dropped.
    static int64_t UnixSeconds();
    // Day of the year (1 to 366) of the device's local date (TZ), now.
    static int LocalDayOfYear();
    static int LocalDayOfYear(CalendarTime at);

    // From now on the clock reads `start` plus what AdvanceRealSeconds adds.
    static void SetStart(CalendarTime start);
    // Parses `iso` (see ParseIso8601) and sets the start; false leaves the clock as it was.
    static bool SetStart(std::string_view iso);
    // Called once per frame with that frame's real seconds; ignored on the wall clock.
    static void AdvanceRealSeconds(double seconds);
    static void UseWallClock();
    static bool IsFixed();
};

// ISO 8601 date-times read by hand, so the result never depends on the process locale:
// "2026-12-23T08:00:00Z", "2026-12-23T08:00:00.5+09:00", "2026-12-23 08:00:00", "2026-12-23".
// A time with "Z" or an offset names that instant; one without a zone is local time (TZ).
// Returns nullopt for anything else (a bad field, trailing text, an impossible date).
std::optional<CalendarTime> ParseIso8601(std::string_view text);
// "2026-12-23T08:00:00Z" (fraction written only when not zero, as ".123456789" trimmed).
std::string FormatIso8601Utc(CalendarTime time);
