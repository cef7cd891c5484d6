#pragma once
// The map table: the background picture and transition strip of each map.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/SpecManager.h"
#include "data/records/StageSpecMap.h"

class StageSpecMapManager {
public:
    static constexpr std::string_view TablePath = "StageSpec_Map";

    static std::unique_ptr<StageSpecMapManager> Create();
    void Initialize();

    // Empty when no row has the id.
    const std::string& GetTextureNameWithID(int32_t nID) const;
    const std::string& GetSpriteBottomNameWithID(int32_t nID) const;

    SpecList<StageSpecMap> specList;

private:
    const StageSpecMap* Find(int32_t nID) const;
};
