#pragma once
// What the tables must give for a run to end: blocks that fall and a pattern for every map, level range and
// fever. A cell that cannot be read leaves its field at 0, and a block speed of 0 (or a map without patterns)
// makes a run that never ends, so the game refuses to start instead.
#include "data/PatternReader.h"
#include "data/StageSpecManager.h"

// Throws GameError naming the file and line of the first row that would make a run endless.
void CheckRunsCanEnd(const StageSpecManager& stages, const PatternReader& patterns);
