/*
 * Gives the server its current time and turns times into ISO 8601 text and back. With a fixed
 * start, the time is that start plus what the steady clock has counted since construction; without
 * one it is the system clock. Everything is kept in UTC: an offset in the input is taken out while
 * parsing. The parser moves one index through the text with two small helpers and gives nullopt at
 * the first thing that does not fit.
 */
#include "ServerClock.h"

#include <charconv>
#include <cstdio>

namespace volleyserver {

using namespace std::chrono;

ServerClock::ServerClock(ServerTime start) : start_(start), startedAt_(steady_clock::now()) {}

ServerTime ServerClock::Now() const {
    if (!start_) return time_point_cast<nanoseconds>(system_clock::now());
    // The steady clock measures only elapsed time, so setting the machine's wall clock does not
    // move a calendar with a fixed start.
    return *start_ + duration_cast<nanoseconds>(steady_clock::now() - startedAt_);
}

int64_t ServerClock::UnixSeconds() const {
    return floor<seconds>(Now()).time_since_epoch().count();
}


std::string FormatDay(ServerTime time) {
    const year_month_day date{floor<days>(time)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

std::string FormatUtc(ServerTime time) {
    const auto day = floor<days>(time);
    // Anything below a millisecond is cut off, not rounded: 0.2509 s prints as .250.
    const hh_mm_ss clock{floor<milliseconds>(time - day)};
    char text[40];
    const int millis = static_cast<int>(clock.subseconds().count());
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d", FormatDay(time).c_str(), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    std::string result = text;
    if (millis != 0) {
        std::snprintf(text, sizeof text, ".%03d", millis);
        result += text;
    }
    return result + "Z";
}

namespace {

// Reads exactly `digits` decimal digits and moves `at` past them. On failure `at` stays where it
// was, though `out` may hold a partial value.
bool Number(std::string_view text, size_t& at, size_t digits, int& out) {
    if (at + digits > text.size()) return false;
    out = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    at += digits;
    return true;
}

bool Expect(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<ServerTime> ParseUtc(std::string_view text) {
    size_t at = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!Number(text, at, 4, y) || !Expect(text, at, '-') || !Number(text, at, 2, mo) || !Expect(text, at, '-') ||
        !Number(text, at, 2, d))
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    ServerTime result = time_point_cast<nanoseconds>(sys_days{date});
    if (at == text.size()) return result;
    if (text[at] != 'T' && text[at] != ' ') return std::nullopt;
    ++at;
    // Second 60 is let through for leap seconds and simply adds up: 23:59:60 becomes midnight of
    // the next day.
    if (!Number(text, at, 2, h) || !Expect(text, at, ':') || !Number(text, at, 2, mi) || !Expect(text, at, ':') ||
        !Number(text, at, 2, s) || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    result += hours{h} + minutes{mi} + seconds{s};
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        // ".25" adds 2 * 100'000'000 and then 5 * 10'000'000, which is 250'000'000 ns. Digits
        // after the ninth are read past but add nothing.
        int64_t fraction = 0, scale = 1'000'000'000;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (digits < 9) {
                scale /= 10;
                fraction += (text[at] - '0') * scale;
            }
            ++digits;
            ++at;
        }
        if (digits == 0) return std::nullopt;
        result += nanoseconds{fraction};
    }
    if (at == text.size()) return result;
    if (text[at] == 'Z' && at + 1 == text.size()) return result;
    if (text[at] == '+' || text[at] == '-') {
        const int sign = text[at] == '+' ? 1 : -1;
        ++at;
        int oh = 0, om = 0;
        if (!Number(text, at, 2, oh)) return std::nullopt;
        if (at < text.size() && text[at] == ':') ++at;
        if (!Number(text, at, 2, om) || at != text.size() || oh > 23 || om > 59) return std::nullopt;
        // Local time minus its offset is UTC: 08:00+09:00 becomes 23:00 of the day before.
        return result - sign * (hours{oh} + minutes{om});
    }
    return std::nullopt;
}

}  // namespace volleyserver
