#pragma once
// The booster table: six permanent upgrades, each with the value and the price of levels 1 to 20.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "data/ClientConstants.h"
#include "data/SpecManager.h"
#include "data/records/BoosterSpec.h"

class BoosterSpecManager {
public:
    static constexpr std::string_view TablePath = "CustomizeSpec_Booster";
    static constexpr int32_t MaxLevel = ClientConstants::BoosterMaxLevel;

    // Reads the table and fills each row's per-level lookups. Two rows with one effect type throw GameError.
    static std::unique_ptr<BoosterSpecManager> Create();
    void Initialize();

    // Null when no row has that effect.
    const BoosterSpec* GetSpecByType(BoosterEffectType type) const;
    // The rows in table order.
    const SpecList<BoosterSpec>& GetAllSpecs() const { return specList; }

    // The effect value at `level`: 0 at level 0 (not bought), the level's column for 1 to 20.
    // Throws GameError for a level outside 0..20 or an effect without a row.
    float GetEffectValue(BoosterEffectType type, int32_t level) const;
    // Coins for the step from `level` to the next one; -1 at the last level.
    int32_t GetNextLevelCost(BoosterEffectType type, int32_t level) const;

    // The level-n column of any row, read from the table or not (n 1 to 20); outside that range the value
    // is 0 and the cost -1.
    static float EffectValueAt(const BoosterSpec& spec, int32_t level);
    static int32_t CostValueAt(const BoosterSpec& spec, int32_t level);

    std::map<BoosterEffectType, std::shared_ptr<BoosterSpec>> specTable;
    SpecList<BoosterSpec> specList;

private:
    const BoosterSpec& Require(BoosterEffectType type, int32_t level) const;
};
