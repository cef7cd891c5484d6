/*
 * Tells the game's date and time, taken from the system clock or, once SetStart has been called,
 * from a fixed start plus the frame time added since. That choice lives in one state shared by the
 * whole process, and UseWallClock clears it. AdvanceRealSeconds has an effect only after SetStart.
 * ParseIso8601 turns text into a UTC time and FormatIso8601Utc writes one out, keeping the
 * nanoseconds, so a start saved as text can be set again exactly.
 */
#include "base/CalendarClock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// While `fixed` is false the other two fields are not read.
struct ClockState {
    bool fixed = false;
    CalendarTime start{};
    // Kept as a double of seconds summed per frame would drift; whole nanoseconds do not.
    std::chrono::nanoseconds advanced{0};
};
ClockState& State() {
    static ClockState state;
    return state;
}

// Takes exactly `count` digits. `pos` and `out` change only on success.
bool ReadDigits(std::string_view text, size_t& pos, int count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}
}  // namespace

CalendarTime CalendarClock::UtcNow() {
    const ClockState& state = State();
    if (state.fixed) return state.start + state.advanced;
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

int64_t CalendarClock::UnixSeconds() {
    // floor rounds down before 1970 too: half a second before the epoch gives -1, where a plain
    // cast would give 0.
    return std::chrono::floor<std::chrono::seconds>(UtcNow()).time_since_epoch().count();
}

int CalendarClock::LocalDayOfYear() { return LocalDayOfYear(UtcNow()); }

int CalendarClock::LocalDayOfYear(CalendarTime at) {
    const std::time_t seconds = static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count());
    std::tm tm{};
    localtime_r(&seconds, &tm);
    // tm_yday starts at 0, so 1 January gives 1 and 31 December gives 365 or 366. The day changes
    // at local midnight, not at midnight UTC.
    return tm.tm_yday + 1;
}

void CalendarClock::SetStart(CalendarTime start) {
    ClockState& state = State();
    state.fixed = true;
    state.start = start;
    // Without this, a second SetStart would begin late by the time already added.
    state.advanced = std::chrono::nanoseconds{0};
}

bool CalendarClock::SetStart(std::string_view iso) {
    const std::optional<CalendarTime> start = ParseIso8601(iso);
    // Text that cannot be read leaves the clock as it was.
    if (!start) return false;
    SetStart(*start);
    return true;
}

void CalendarClock::AdvanceRealSeconds(double seconds) {
    ClockState& state = State();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (!state.fixed || !(seconds > 0)) return;
    // Rounding is off by at most half a nanosecond a frame: 1/60 s becomes 16,666,667 ns.
    state.advanced += std::chrono::nanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
}

void CalendarClock::UseWallClock() { State() = ClockState{}; }

bool CalendarClock::IsFixed() { return State().fixed; }

// Takes a date alone, or a date with hours and minutes, then optional seconds, fraction and zone.
// The whole text has to be used up.
std::optional<CalendarTime> ParseIso8601(std::string_view text) {
    using namespace std::chrono;
    size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!ReadDigits(text, pos, 4, year)) return std::nullopt;
    if (pos >= text.size() || text[pos++] != '-') return std::nullopt;
    if (!ReadDigits(text, pos, 2, month)) return std::nullopt;
    if (pos >= text.size() || text[pos++] != '-') return std::nullopt;
    if (!ReadDigits(text, pos, 2, day)) return std::nullopt;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // Refuses days that do not exist, such as 2026-02-29.
    if (!date.ok()) return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    int64_t nanos = 0;
    bool hasTime = false;
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
        ++pos;
        hasTime = true;
        if (!ReadDigits(text, pos, 2, hour)) return std::nullopt;
        if (pos >= text.size() || text[pos++] != ':') return std::nullopt;
        if (!ReadDigits(text, pos, 2, minute)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadDigits(text, pos, 2, second)) return std::nullopt;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                int digits = 0;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    // Digits after the ninth are read but dropped, which also keeps `nanos` from
                    // overflowing.
                    if (digits < 9) nanos = nanos * 10 + (text[pos] - '0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0) return std::nullopt;
                // Scales a short fraction up to nanoseconds: ".25" gives 25, then seven more zeros
                // make 250,000,000.
                for (int i = digits; i < 9; ++i) nanos *= 10;
            }
        }
        // 24:00 and leap seconds are not accepted: no server of ours writes them.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }

    std::optional<minutes> offset;
    if (hasTime && pos < text.size()) {
        const char sign = text[pos];
        if (sign == 'Z' || sign == 'z') {
            offset = minutes{0};
            ++pos;
        } else if (sign == '+' || sign == '-') {
            ++pos;
            int offHours = 0, offMinutes = 0;
            if (!ReadDigits(text, pos, 2, offHours)) return std::nullopt;
            // The zone may be written +05:30, +0530 or +05.
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
                if (!ReadDigits(text, pos, 2, offMinutes)) return std::nullopt;
            } else if (pos < text.size() && !ReadDigits(text, pos, 2, offMinutes)) {
                return std::nullopt;
            }
            if (offHours > 23 || offMinutes > 59) return std::nullopt;
            // The sign covers the minutes as well: -03:30 is -210 minutes.
            offset = minutes{(offHours * 60 + offMinutes) * (sign == '-' ? -1 : 1)};
        }
    }
    if (pos != text.size()) return std::nullopt;

    const sys_days days{date};
    const CalendarTime fields = CalendarTime{days.time_since_epoch()} + hours{hour} + minutes{minute} +
                                seconds{second} + nanoseconds{nanos};
    // Local time is ahead of UTC by the offset, so 08:00+02:00 becomes 06:00 UTC.
    if (offset) return fields - *offset;

    // No zone: the device's local time. mktime reads TZ, never the locale.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t local = std::mktime(&tm);
    // -1 is mktime's failure value but also the real second before the epoch, which falls in 1969
    // or 1970 depending on the zone, so it is accepted in those years.
    if (local == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) return std::nullopt;
    return CalendarTime{seconds{local}} + nanoseconds{nanos};
}

std::string FormatIso8601Utc(CalendarTime time) {
    using namespace std::chrono;
    // Rounding down keeps `inDay` from being negative: one second before the epoch is 23:59:59 on
    // the day before.
    const auto days = floor<std::chrono::days>(time);
    const year_month_day date{days};
    const auto inDay = time - days;
    const auto h = duration_cast<hours>(inDay);
    const auto m = duration_cast<minutes>(inDay - h);
    const auto s = duration_cast<seconds>(inDay - h - m);
    const int64_t nanos = (inDay - h - m - s).count();
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02lld", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                          static_cast<int>(h.count()), static_cast<int>(m.count()),
                          static_cast<long long>(s.count()));
    std::string out(buffer, static_cast<size_t>(n));
    if (nanos != 0) {
        char fraction[16];
        // Nine digits keep the leading zeros: 5,000,000 ns is ".005000000" and is cut to ".005".
        // As `nanos` is not zero, the trimming stops at a digit before it reaches the point.
        std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
        std::string f = fraction;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    out += 'Z';
    return out;
}
