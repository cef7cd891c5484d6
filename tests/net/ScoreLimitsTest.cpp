// The plausibility bound of leaderboard posts, read from the game's own tables.
#include <gtest/gtest.h>

#include <cmath>

#include "ScoreLimits.h"
#include "common/TempDir.h"

using volleyserver::ScoreLimits;

namespace {

ScoreLimits GameLimits() {
    std::string problem;
    ScoreLimits limits = ScoreLimits::Load(SV_SOURCE_RESOURCES, problem);
    EXPECT_TRUE(limits.HasTables()) << problem;
    return limits;
}

TEST(ScoreLimitsTest, ReadsTheFiguresOfTheTables) {
    const ScoreLimits limits = GameLimits();
    const ScoreLimits::Figures& f = limits.Numbers();
    // The largest item ratio (0.02) and the item-score booster's top level (0.01).
    EXPECT_NEAR(f.itemGain, 1.03, 1e-5);
    EXPECT_EQ(f.bombScore, 50);
    EXPECT_EQ(f.lastTableStage, 100);
    EXPECT_NEAR(f.normalSpeed, 2.55, 1e-6);
    EXPECT_GE(f.maxTimeScale, 1.25 - 1e-6);
    EXPECT_GT(f.feverBlocksPerRow, 0);
    EXPECT_GT(f.normalItemsPerRow, 0);
    EXPECT_GT(f.normalFeverItemsPerRow, 0);
    EXPECT_GE(f.mostBlocksInAPattern, 50);
}

TEST(ScoreLimitsTest, RealRunsPassAndImpossibleOnesDoNot) {
    const ScoreLimits limits = GameLimits();
    struct Run {
        int64_t score;
        int32_t stage;
        int64_t frames;
    } played[] = {
        // Bot sessions of the game (stage, score, frames as it printed them).
        {2139, 11, 16682}, {758, 12, 16749}, {215, 9, 12435}, {2603, 13, 19635}, {4070, 20, 33006},
        {1791, 9, 11648},  {3453, 14, 22070}, {0, 1, 0},
    };
    for (const Run& run : played) {
        SCOPED_TRACE(std::to_string(run.score) + " at stage " + std::to_string(run.stage));
        EXPECT_EQ(limits.Check(run.score, run.stage, run.frames), "");
    }
    struct Case {
        const char* name;
        Run run;
    } impossible[] = {
        {"10^12 in one second", {1000000000000, 1, 60}},
        {"10^7 in ten seconds", {10000000, 3, 600}},
        {"stage 100 in one minute", {100, 100, 3600}},
        {"stage 3 at the first frame", {0, 3, 0}},
        {"a negative score", {-1, 1, 600}},
        {"stage 0", {10, 0, 600}},
        {"negative frames", {10, 1, -1}},
    };
    for (const Case& c : impossible) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(limits.Check(c.run.score, c.run.stage, c.run.frames), "");
    }
}

TEST(ScoreLimitsTest, TheBoundIsExactlyWhereItSaysAndGrowsWithTheRun) {
    const ScoreLimits limits = GameLimits();
    double previous = 0;
    for (int64_t frames : {0, 60, 600, 3600}) {
        SCOPED_TRACE(frames);
        const int32_t stage = static_cast<int32_t>(std::min<int64_t>(limits.MaxStage(frames), 30));
        const double bound = std::floor(std::exp(limits.MaxScoreLog(stage, frames)));
        EXPECT_GT(bound, previous);
        previous = bound;
        EXPECT_EQ(limits.Check(static_cast<int64_t>(bound), stage, frames), "");
        EXPECT_NE(limits.Check(static_cast<int64_t>(bound) + 1, stage, frames), "");
        // A later stage has longer-lived blocks: it can only allow more.
        if (stage > 1) {
            EXPECT_LE(limits.MaxScoreLog(stage - 1, frames), limits.MaxScoreLog(stage, frames));
        }
    }
}

TEST(ScoreLimitsTest, WithoutTablesNothingIsCheckedAgainstGuesses) {
    TempDir empty;
    std::string problem;
    EXPECT_FALSE(ScoreLimits::Load(empty.path(), problem).HasTables());
    EXPECT_NE(problem.find("StageSpec_Data.csv"), std::string::npos) << problem;
}

}  // namespace
