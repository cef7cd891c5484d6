#pragma once
// The server's calendar: the wall clock, or (`--clock ISO-TIME`) a fixed start that then runs on at
// the speed of the wall clock, so tests can start the server on any day they need.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volleyserver {

using ServerTime = std::chrono::sys_time<std::chrono::nanoseconds>;

class ServerClock {
public:
    ServerClock() = default;  // the wall clock
    explicit ServerClock(ServerTime start);

    ServerTime Now() const;
    int64_t UnixSeconds() const;

private:
    std::optional<ServerTime> start_;
    std::chrono::steady_clock::time_point startedAt_{};
};

// "2026-12-23T08:00:00Z", with ".123" when the time has milliseconds.
std::string FormatUtc(ServerTime time);
// "2026-12-23" of the UTC date.
std::string FormatDay(ServerTime time);
// Reads "2026-12-23T08:00:00Z", "2026-12-23T08:00:00.250+09:00", "2026-12-23" (midnight UTC).
// A time without a zone is taken as UTC (a server has no local time). nullopt for anything else.
std::optional<ServerTime> ParseUtc(std::string_view text);

}  // namespace volleyserver
