#pragma once
// The tag every placed block and item carries: where and when it was placed and what it is.
// Area destruction and the plane's contact handling read it.
#include <cstdint>

struct BlockTypeChecker {
    int32_t nBlockType = 0;  // the pattern's block id (6 a bomb block)
    int32_t nLine = 0;       // run-wide line number at placing
    int32_t nSlot = 0;       // column 1 to 5
    int32_t nBlock = 0;      // 0 a block, 1 an item
    int32_t nStage = 0;      // stage number at placing

    void Reset() { *this = BlockTypeChecker{}; }
};
