#include "ScoreLimits.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "DataTables.h"
#include "data/PatternReader.h"
#include "data/records/BoosterSpec.h"
#include "data/records/StageSpec.h"
#include "data/records/StageSpecBlock.h"
#include "data/records/StageSpecItem.h"
#include "gameplay/PlayField.h"

namespace volleyserver {

namespace {

constexpr double FramesPerSecond = 60;
// Block ids a pattern may name that place nothing.
constexpr int32_t IceBlockId = 7, FireBlockId = 8;
constexpr int32_t FeverItemId = 6;

// A table that must have rows.
template <typename Row>
std::optional<std::vector<Row>> ReadRows(const std::filesystem::path& file, std::string& problem) {
    std::optional<std::vector<Row>> rows = ReadTable<Row>(file, problem);
    if (rows && rows->empty()) {
        problem = file.string() + " has no rows";
        return std::nullopt;
    }
    return rows;
}

float LargestEffect(const BoosterSpec& b) {
    const float levels[] = {b.EffectValue_Lv1,  b.EffectValue_Lv2,  b.EffectValue_Lv3,  b.EffectValue_Lv4,
                            b.EffectValue_Lv5,  b.EffectValue_Lv6,  b.EffectValue_Lv7,  b.EffectValue_Lv8,
                            b.EffectValue_Lv9,  b.EffectValue_Lv10, b.EffectValue_Lv11, b.EffectValue_Lv12,
                            b.EffectValue_Lv13, b.EffectValue_Lv14, b.EffectValue_Lv15, b.EffectValue_Lv16,
                            b.EffectValue_Lv17, b.EffectValue_Lv18, b.EffectValue_Lv19, b.EffectValue_Lv20};
    return std::max(0.0f, *std::max_element(std::begin(levels), std::end(levels)));
}

std::string Figure(double value) {
    std::ostringstream out;
    out.precision(6);
    out << value;
    return out.str();
}

}  // namespace

ScoreLimits ScoreLimits::Load(const std::filesystem::path& resourcesDir, std::string& problem) {
    const auto stages = ReadRows<StageSpec>(resourcesDir / "StageSpec_Data.csv", problem);
    if (!stages) return ScoreLimits();
    const auto items = ReadRows<StageSpecItem>(resourcesDir / "StageSpec_Item.csv", problem);
    if (!items) return ScoreLimits();
    const auto blocks = ReadRows<StageSpecBlock>(resourcesDir / "StageSpec_Block.csv", problem);
    if (!blocks) return ScoreLimits();
    const auto boosters = ReadRows<BoosterSpec>(resourcesDir / "CustomizeSpec_Booster.csv", problem);
    if (!boosters) return ScoreLimits();

    Figures f;
    f.feverSpeed = PlayConstants::FeverBlockSpeed;
    f.feverSeconds = PlayConstants::FeverTimeMax;
    f.feverGauge = PlayConstants::FeverGaugeMax;
    // The ordinary continues, the extra-life booster's revive and the extra-continue booster's offer.
    f.revives = PlayConstants::ContinueCount + 2;

    std::vector<StageSpec> byStage = *stages;
    std::sort(byStage.begin(), byStage.end(), [](const StageSpec& a, const StageSpec& b) { return a.Stage < b.Stage; });
    double minGapRows = std::numeric_limits<double>::max();
    f.minStageSeconds = std::numeric_limits<double>::max();
    for (const StageSpec& row : byStage) {
        f.normalSpeed = std::max(f.normalSpeed, static_cast<double>(row.DefaultBlockSpeed));
        minGapRows = std::min(minGapRows, static_cast<double>(std::max(row.PatternInterval, 0)));
        f.minStageSeconds = std::min(f.minStageSeconds, static_cast<double>(row.StageInterval));
    }
    f.minStageSeconds = std::max(f.minStageSeconds, 0.0);
    // As the game sums it: every row up to the stage adds its ratio; past the table the last row's
    // ratio is added once per stage.
    f.lastTableStage = byStage.back().Stage;
    double sum = 0, highest = 0;
    for (int32_t stage = 1; stage <= f.lastTableStage; ++stage) {
        for (const StageSpec& row : byStage)
            if (row.Stage == stage) sum += row.BlockLifeIncreaseRatio;
        highest = std::max(highest, sum);
        f.lifeRatio.push_back(highest);
    }
    f.lifeRatioPerStageBeyond = std::max(0.0, static_cast<double>(byStage.back().BlockLifeIncreaseRatio));

    double ratio = 0;
    for (const StageSpecItem& item : *items) ratio = std::max(ratio, static_cast<double>(item.CollectScoreRatio));
    double bonus = 0;
    for (const BoosterSpec& booster : *boosters)
        if (booster.EffectType == BoosterEffectType::ItemScoreBonus) bonus = std::max(bonus, static_cast<double>(LargestEffect(booster)));
    // The game rounds both to seven decimals; a hair more covers that.
    f.itemGain = 1 + ratio + bonus + 1e-6;
    for (const StageSpecBlock& block : *blocks) f.bombScore = std::max<int64_t>(f.bombScore, block.DestroyScore);

    const std::filesystem::path folder = resourcesDir / "Patterns";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
    if (error || files.empty()) {
        problem = "no patterns in " + folder.string();
        return ScoreLimits();
    }
    for (const std::filesystem::path& file : files) {
        const std::optional<std::string> text = ReadDataFile(file);
        if (!text) {
            problem = "cannot read " + file.string();
            return ScoreLimits();
        }
        Patterns pattern;
        try {
            pattern = PatternReader::ReadPatternsAll(file.string(), *text);
        } catch (const PatternFormatError& bad) {
            problem = bad.what();
            return ScoreLimits();
        }
        int blockCount = 0, itemCount = 0, feverItems = 0;
        for (const LineData& line : pattern.Line)
            for (const BlockData& entry : line.Block) {
                if (entry.nType == 0 && entry.nId != IceBlockId && entry.nId != FireBlockId) ++blockCount;
                if (entry.nType == 1) ++itemCount;
                if (entry.nType == 1 && entry.nId == FeverItemId) ++feverItems;
            }
        // A placement waits (gap + rows) / speed before the next: counts per row of that wait.
        const double rows = std::max<double>(1, static_cast<double>(pattern.Line.size())) + minGapRows;
        const bool fever =
            std::find(pattern.TargetMapId.begin(), pattern.TargetMapId.end(), PatternReader::FeverMapId) != pattern.TargetMapId.end();
        if (fever) {
            f.feverBlocksPerRow = std::max(f.feverBlocksPerRow, blockCount / rows);
            f.feverItemsPerRow = std::max(f.feverItemsPerRow, itemCount / rows);
        }
        // A pattern listed for a regular map too is drawn outside fever.
        if (!fever || pattern.TargetMapId.size() > 1) {
            f.normalBlocksPerRow = std::max(f.normalBlocksPerRow, blockCount / rows);
            f.normalItemsPerRow = std::max(f.normalItemsPerRow, itemCount / rows);
            f.normalFeverItemsPerRow = std::max(f.normalFeverItemsPerRow, feverItems / rows);
        }
        f.mostBlocksInAPattern = std::max(f.mostBlocksInAPattern, blockCount);
        f.mostItemsInAPattern = std::max(f.mostItemsInAPattern, itemCount);
        f.mostFeverItemsInAPattern = std::max(f.mostFeverItemsInAPattern, feverItems);
        f.maxTimeScale = std::max(f.maxTimeScale, static_cast<double>(pattern.fTimeScale));
    }
    return ScoreLimits(std::move(f));
}

double ScoreLimits::BlockLife(int32_t stage) const {
    const Figures& f = figures_;
    double ratio = f.lifeRatio.empty() ? 0 : f.lifeRatio.back();
    if (stage <= static_cast<int32_t>(f.lifeRatio.size())) ratio = f.lifeRatio[static_cast<size_t>(std::max(stage, 1) - 1)];
    else ratio += static_cast<double>(stage - f.lastTableStage) * f.lifeRatioPerStageBeyond;
    const double initial = *std::max_element(PlayConstants::InitialBlockLifeMax.begin(), PlayConstants::InitialBlockLifeMax.end());
    return std::floor(initial * (1 + ratio)) + 1;
}

int64_t ScoreLimits::MaxStage(int64_t frames) const {
    const Figures& f = figures_;
    if (f.minStageSeconds <= 0) return std::numeric_limits<int32_t>::max();
    const double game = static_cast<double>(frames) / FramesPerSecond * f.maxTimeScale;
    // Every new stage waits at least the shortest stage interval; one more for rounding.
    return 2 + static_cast<int64_t>(std::floor(game / f.minStageSeconds));
}

double ScoreLimits::MaxScoreLog(int32_t stage, int64_t frames) const {
    const Figures& f = figures_;
    const double game = static_cast<double>(frames) / FramesPerSecond * f.maxTimeScale;
    const double revives = f.revives;
    // Fevers: one at a time, each lasting feverSeconds, each needing feverGauge fever items picked up
    // outside fever (the gauge is emptied when a fever ends); a revive can cut one short.
    const double feversByTime = 1 + revives + game / f.feverSeconds;
    // Placements that do not wait for the previous one: the run's first, one per revive, and each
    // fever's first and the first after it.
    const double extra = 1 + revives + 2 * feversByTime;
    const double feverItems = f.normalSpeed * game * f.normalFeverItemsPerRow + (extra + 1) * f.mostFeverItemsInAPattern;
    const double fevers = std::min(feversByTime, 1 + revives + feverItems / std::max(f.feverGauge, 1));
    const double feverTime = std::min(game, fevers * f.feverSeconds);
    // Counts are linear in the fever time, so the larger of its two ends bounds them.
    const auto placed = [&](double normalPerRow, double feverPerRow, int mostInAPattern) {
        const double allNormal = f.normalSpeed * game * normalPerRow;
        const double mostFever = f.normalSpeed * (game - feverTime) * normalPerRow + f.feverSpeed * feverTime * feverPerRow;
        // +2: the last placement of the stage chain and of the fever chain.
        return std::max(allNormal, mostFever) + (extra + 2) * mostInAPattern;
    };
    const double blocks = placed(f.normalBlocksPerRow, f.feverBlocksPerRow, f.mostBlocksInAPattern);
    const double items = placed(f.normalItemsPerRow, f.feverItemsPerRow, f.mostItemsInAPattern);
    const double perBlock = std::max(BlockLife(stage), static_cast<double>(f.bombScore));
    // Every block scores its life at most once; every item multiplies the score so far by at most
    // itemGain. The most is when all the blocks come first.
    return std::log(std::max(1.0, blocks * perBlock)) + items * std::log(f.itemGain);
}

std::string ScoreLimits::Check(int64_t score, int32_t stage, int64_t frames) const {
    if (score < 0 || stage < 1 || frames < 0) return "score and frames must be at least 0 and stage at least 1";
    const int64_t maxStage = MaxStage(frames);
    if (stage > maxStage)
        return "stage " + std::to_string(stage) + " cannot be reached in " + std::to_string(frames) + " frames (at most " +
               std::to_string(maxStage) + ")";
    const double limitLog = MaxScoreLog(stage, frames);
    if (limitLog >= std::log(static_cast<double>(std::numeric_limits<int64_t>::max()))) return {};
    const double limit = std::floor(std::exp(limitLog));
    if (static_cast<double>(score) <= limit) return {};
    return "score " + std::to_string(score) + " at stage " + std::to_string(stage) + " in " + std::to_string(frames) +
           " frames is above the most such a run can make (" + Figure(limit) + ")";
}

}  // namespace volleyserver
