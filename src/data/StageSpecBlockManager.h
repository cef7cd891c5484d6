#pragma once
// The block table: looks, sounds and score of each block kind (ids named by pattern files).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/SpecManager.h"
#include "data/records/StageSpecBlock.h"

class StageSpecBlockManager {
public:
    static constexpr std::string_view TablePath = "StageSpec_Block";

    static std::unique_ptr<StageSpecBlockManager> Create();
    void Initialize();

    // Null when no row has the id.
    const StageSpecBlock* FindBlockSpecById(int32_t id) const;
    // Empty when no row has the id.
    const std::string& FindHitSoundByID(int32_t Id) const;
    const std::string& FindDestroySoundByID(int32_t Id) const;

    SpecList<StageSpecBlock> specList;
};
