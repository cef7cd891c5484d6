#pragma once
// Slows down password guessing: failed sign-ins are counted per account name and per address, and
// a name or address with too many recent failures is refused for a while, longer each time it
// comes back. Kept in this node's memory only: a restart forgets it, and each node of a cluster
// counts its own share.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace volleyserver {

class Throttle {
public:
    using Clock = std::chrono::steady_clock;

    struct Rule {
        int failures;                   // this many within `window` locks
        std::chrono::seconds window;
        std::chrono::seconds firstLock; // the first lock's length; each later one doubles
        std::chrono::seconds longestLock;
    };
    explicit Throttle(Rule rule) : rule_(rule) {}

    // Seconds the key must still wait (0 = may try now).
    int64_t WaitSeconds(const std::string& key, Clock::time_point now = Clock::now());
    // Counts one failure; returns the wait it caused (0 when none yet).
    int64_t Fail(const std::string& key, Clock::time_point now = Clock::now());
    // Forgets the key's failures and locks (a successful sign-in).
    void Reset(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point windowStart;
        Clock::time_point lockedUntil;
        int locks = 0;                  // locks so far; forgotten after a quiet while
        Clock::time_point lastSeen;
    };
    void Sweep(Clock::time_point now);

    const Rule rule_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace volleyserver
