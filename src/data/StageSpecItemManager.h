#pragma once
// The item table: effect, amount, score and sound of each pick-up kind.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/SpecManager.h"
#include "data/records/StageSpecItem.h"

class StageSpecItemManager {
public:
    static constexpr std::string_view TablePath = "StageSpec_Item";

    static std::unique_ptr<StageSpecItemManager> Create();
    void Initialize();

    // The row with the greatest id not above `stageIndex` (an item id, despite the name); the earliest
    // such row when several share that id. Null when every id is above it.
    const StageSpecItem* FindBlockSpecById(int32_t stageIndex) const;
    // RewardValue of the first row with exactly that id; 0 when there is none.
    float FindItemEffectById(int32_t Id) const;

    SpecList<StageSpecItem> specList;
};
