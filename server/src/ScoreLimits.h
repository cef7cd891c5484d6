#pragma once
// Which leaderboard posts a run could really have made. The bound is read from the game's own
// tables (stages, patterns, items, blocks, boosters) and its scoring rules; server/README.md,
// "Plausible scores", derives it. It is generous: a refused post is one no run can reach.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace volleyserver {

class ScoreLimits {
public:
    // The figures the bound is made of, read from the tables.
    struct Figures {
        double maxTimeScale = 1;          // the fastest game clock of any pattern (at least 1)
        double normalSpeed = 0;           // rows per game second, fastest stage
        double feverSpeed = 0;            // rows per game second during fever
        double feverSeconds = 0;          // game seconds one fever lasts
        int feverGauge = 0;               // fever items that start a fever
        int revives = 0;                  // continues and second chances a run can have
        double minStageSeconds = 0;       // the shortest wait before a new stage (game seconds)
        // Per row of a pattern, counting the pattern's gap rows: the most of each kind any pattern holds.
        double normalBlocksPerRow = 0, normalItemsPerRow = 0, normalFeverItemsPerRow = 0;
        double feverBlocksPerRow = 0, feverItemsPerRow = 0;
        int mostBlocksInAPattern = 0, mostItemsInAPattern = 0, mostFeverItemsInAPattern = 0;
        double itemGain = 1;              // the largest factor one item multiplies the score by
        int64_t bombScore = 0;            // the most a block without life scores (its table score)
        int32_t lastTableStage = 0;
        std::vector<double> lifeRatio;    // by stage from 1: the block-life increase reached by then
        double lifeRatioPerStageBeyond = 0;
    };

    // Reads the tables from the resources folder; without them (`problem` says why) every post is refused.
    static ScoreLimits Load(const std::filesystem::path& resourcesDir, std::string& problem);
    explicit ScoreLimits(Figures figures) : figures_(std::move(figures)), ready_(true) {}
    ScoreLimits() = default;

    bool HasTables() const { return ready_; }
    const Figures& Numbers() const { return figures_; }

    // Empty when a run of `frames` frames (60 per second) that reached `stage` can score `score`;
    // otherwise the reason, with the figures.
    std::string Check(int64_t score, int32_t stage, int64_t frames) const;

    // The highest stage a run of that length can reach.
    int64_t MaxStage(int64_t frames) const;
    // The natural logarithm of the highest score such a run can make.
    double MaxScoreLog(int32_t stage, int64_t frames) const;

private:
    // The largest life a block has by `stage`.
    double BlockLife(int32_t stage) const;

    Figures figures_;
    bool ready_ = false;
};

}  // namespace volleyserver
