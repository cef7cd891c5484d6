#pragma once
// The figures `volley-data balance` reads out of bot run lines: the runs themselves, quartiles, and how
// many runs end at and reach each stage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run line of `volley --bot` holds that balancing looks at.
struct BalanceRun {
    int64_t stage = 0;   // the stage the run reached (and ended at)
    int64_t score = 0;
    int64_t coins = 0;   // coins the run gained
    int64_t frames = 0;  // frames played, 1/60 s of game each
    std::optional<int64_t> session;  // with `volley --jobs`: the session that played it
    // Frames from the press on play to the ends of stages 1, 2, 3, as far as the run got ("clears").
    std::vector<int64_t> clears;
};

inline constexpr double kFramesPerSecond = 60.0;
// Far above any run; a stage beyond it is a broken line (the counts per stage are kept in an array).
inline constexpr int64_t kMaxBalanceStage = 100000;

// Reads one line; on failure returns nothing and says why in `why`.
std::optional<BalanceRun> ParseBalanceRun(std::string_view line, std::string& why);

// Min, lower quartile, median, upper quartile, max, with linear interpolation between the closest ranks
// (the median of an even count is the mean of the middle two). `values` must not be empty.
struct Quartiles {
    double min = 0, q1 = 0, median = 0, q3 = 0, max = 0;
};
Quartiles QuartilesOf(std::vector<double> values);

// Per stage s (index s, 0 unused) up to the highest stage reached: runs that ended at s, runs that reached
// s (ended at s or later), and the end rate, ended ÷ reached (0 where none reached it).
struct StageCounts {
    std::vector<int64_t> ended;
    std::vector<int64_t> reached;
    double EndRate(size_t stage) const {
        return reached[stage] > 0 ? static_cast<double>(ended[stage]) / static_cast<double>(reached[stage]) : 0.0;
    }
    int64_t HighestStage() const { return static_cast<int64_t>(ended.size()) - 1; }
};
StageCounts CountStages(const std::vector<BalanceRun>& runs);
