/*
 * Checks each stage row against the loaded patterns and throws at the first one that could keep a
 * run from ending. Both arguments must be loaded before the call.
 */
#include "data/RunSafety.h"

#include <cmath>

#include "base/Format.h"
#include "base/GameError.h"

void CheckRunsCanEnd(const StageSpecManager& stages, const PatternReader& patterns) {
    for (size_t i = 0; i < stages.specList.size(); ++i) {
        const StageSpec& stage = *stages.specList[i];
        const std::string where =
            Format("{0}:{1}", stages.fileName, i < stages.rowLines.size() ? stages.rowLines[i] : size_t{1});
        // The finite test is needed for NaN, which compares false with `<= 0` and would pass
        // otherwise.
        if (!std::isfinite(stage.DefaultBlockSpeed) || stage.DefaultBlockSpeed <= 0) {
            throw GameError(Format("{0}: stage {1}: DefaultBlockSpeed must be a number above 0 (an empty or "
                                   "unreadable cell reads as 0, and blocks that do not fall never end a run)",
                                   where, stage.Stage));
        }
        for (int32_t map = PatternReader::FirstMapId; map < PatternReader::FirstMapId + PatternReader::MapCount; ++map) {
            if (patterns.GetPaternListWithMapID(map, stage.PatternLevelMin, stage.PatternLevelMax).empty()) {
                throw GameError(Format("{0}: stage {1} draws patterns of levels {2} to {3}, and no file in Patterns "
                                       "has one for map {4}",
                                       where, stage.Stage, stage.PatternLevelMin, stage.PatternLevelMax, map));
            }
        }
    }
    // Fever patterns do not depend on the stage, so one check after the loop is enough.
    if (patterns.GetPaternListWithMapIDFever().empty()) {
        throw GameError(Format("Patterns: no file has a fever pattern (TargetMapId {0})", PatternReader::FeverMapId));
    }
}
