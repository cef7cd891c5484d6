#pragma once
// The stage table: difficulty, pattern choice and pacing of each stage number of a run.
#include <cstdint>
#include <memory>
#include <string_view>

#include "data/SpecManager.h"
#include "data/records/StageSpec.h"

class StageSpecManager {
public:
    static constexpr std::string_view TablePath = "StageSpec_Data";

    static std::unique_ptr<StageSpecManager> Create();
    // Reads the stage table; an empty table has no last stage and throws GameError.
    void Initialize();

    // Stage numbers above the table's last stage use the last stage's row.
    const StageSpec* FindStageSpecById(int32_t stageIndex) const;
    // The four below throw GameError when no row has the (lowered) number, e.g. stage 0.
    int32_t FindPatternsMinLvById(int32_t stageIndex) const;
    int32_t FindPatternsMaxLvById(int32_t stageIndex) const;
    int32_t FindPatternsCounterById(int32_t stageIndex) const;
    int32_t FindPatternsIntervalById(int32_t stageIndex) const;
    // Sum of BlockLifeIncreaseRatio over the stages up to `stageIndex`; every stage beyond the table
    // adds the last stage's ratio once more, so lives keep growing in an endless run.
    float FindBlockLifeIncereaseRatioByStageIndex(int32_t stageIndex) const;

    SpecList<StageSpec> specList;
    int32_t maxStageIndex = 0;
    std::string fileName;              // where the table was read from, for messages
    std::vector<size_t> rowLines;      // the file line of each row of specList

private:
    const StageSpec& RowFor(int32_t stageIndex) const;
};
