#pragma once
// Options of the `volley` program. Parsing never exits: it returns the options or a usage error,
// and the program decides (exit 2 on a usage error).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GameOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<int64_t> frames;  // stop after this many frames
    std::optional<uint64_t> seed;   // fixes the shared random generator
    std::string resources;          // empty = the game's own resources
    std::string dataDir;            // empty = $XDG_DATA_HOME/skyvolley
    std::string config;             // deployment settings file
    std::string clock;              // ISO time the calendar starts at; empty = wall clock
    bool offline = false;
    bool verbose = false;
    bool realtime = false;
    bool bot = false;
    std::optional<int64_t> runs;  // with --bot: play this many runs, then quit
    std::optional<int64_t> jobs;  // with --bot: sessions played at once, each its own process (1..64)
    std::string screenshot;       // desktop: write a PNG of frame `atFrame`, then quit
    std::optional<int64_t> atFrame;
    bool fullscreen = false;
    std::string record;  // write the session's input to this replay file
    std::string replay;  // play this replay file back headless and check it
};

// The most `--jobs` sessions played at once.
inline constexpr int64_t kMaxJobs = 64;

struct ParsedOptions {
    GameOptions options;
    std::string error;  // non-empty on a usage error
};

ParsedOptions ParseGameOptions(const std::vector<std::string>& args);
const char* GameUsage();
