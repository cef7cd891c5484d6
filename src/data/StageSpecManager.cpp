/*
 * Loads the stage table and answers questions about a stage number, including numbers past its
 * end. Initialize must run first, because it sets maxStageIndex, to which FindStageSpecById lowers
 * larger numbers. The four pattern getters go through RowFor, which turns a missing row into an
 * exception.
 */
#include "data/StageSpecManager.h"

#include <algorithm>

#include "base/Format.h"

std::unique_ptr<StageSpecManager> StageSpecManager::Create() {
    auto manager = std::make_unique<StageSpecManager>();
    manager->Initialize();
    return manager;
}

void StageSpecManager::Initialize() {
    SpecManager<StageSpec> table(TablePath);
    // The list shares its records with `table`, so they live on when the local holder is dropped.
    specList = table.GetAllSpecList();
    fileName = table.file;
    rowLines = table.rowLines;
    // Must come before front(), which is undefined on an empty vector.
    if (specList.empty()) throw GameError(std::string(TablePath) + " has no stages (" + fileName + " has no data rows)");
    maxStageIndex = specList.front()->Stage;
    for (const auto& row : specList) maxStageIndex = std::max(maxStageIndex, row->Stage);
}

const StageSpec* StageSpecManager::FindStageSpecById(int32_t stageIndex) const {
    // Only lowers the number; one below the first stage, or in a gap, finds no row and gives null.
    const int32_t stage = std::min(stageIndex, maxStageIndex);
    for (const auto& row : specList) {
        if (row->Stage == stage) return row.get();
    }
    return nullptr;
}

const StageSpec& StageSpecManager::RowFor(int32_t stageIndex) const {
    const StageSpec* row = FindStageSpecById(stageIndex);
    if (row == nullptr) throw GameError(Format("[StageSpecManager] no row for stage {0}", stageIndex));
    return *row;
}

int32_t StageSpecManager::FindPatternsMinLvById(int32_t stageIndex) const { return RowFor(stageIndex).PatternLevelMin; }
int32_t StageSpecManager::FindPatternsMaxLvById(int32_t stageIndex) const { return RowFor(stageIndex).PatternLevelMax; }
int32_t StageSpecManager::FindPatternsCounterById(int32_t stageIndex) const { return RowFor(stageIndex).PatternCount; }
int32_t StageSpecManager::FindPatternsIntervalById(int32_t stageIndex) const {
    return RowFor(stageIndex).PatternInterval;
}

float StageSpecManager::FindBlockLifeIncereaseRatioByStageIndex(int32_t stageIndex) const {
    float sum = 0.0f;
    for (const auto& row : specList) {
        if (row->Stage <= stageIndex) sum += row->BlockLifeIncreaseRatio;
    }
    // Within the table the sum is complete.
    if (stageIndex <= maxStageIndex) return sum;
    // Beyond the table: the row numbered like the row count is its last stage (the table has no gaps).
    const int32_t rowCount = static_cast<int32_t>(specList.size());
    const StageSpec* last = nullptr;
    for (const auto& row : specList) {
        if (row->Stage == rowCount) {
            last = row.get();
            break;
        }
    }
    // A table with gaps has no such row; its highest stage stands in.
    if (last == nullptr) last = FindStageSpecById(maxStageIndex);
    // With 10 gapless rows and a last ratio of 0.5, stage 12 adds (12 - 10) * 0.5 = 1.0 to the sum
    // of all rows.
    return sum + static_cast<float>(stageIndex - rowCount) * last->BlockLifeIncreaseRatio;
}
