#pragma once
// The run-time holder of booster levels: for each effect type 1 to 6 its level (0 to 20), the
// effect value of that level (0 at level 0) and the coins of the next level (-1 at level 20).
// Filled by Initialize from the user record, and filled again whenever the live record is replaced.
#include <array>
#include <cstdint>
#include <vector>

#include "base/Singleton.h"
#include "data/ClientConstants.h"
#include "data/Enums.h"
#include "data/records/BoosterSpec.h"

class BoosterSpecManager;
class DataManager;
class RandomGenerator;
class UserDataManager;

class BoosterManager : public RegisteredInstance<BoosterManager> {
public:
    // `random` is the shared generator the chances draw from.
    BoosterManager(DataManager& data, UserDataManager& userData, RandomGenerator& random);
    ~BoosterManager();
    // The booster table, one row per effect type. A duplicate type is a data error (GameError).
    // Without one, Initialize reads the registry's booster table.
    void SetSpecTable(const std::vector<BoosterSpec>& specs);
    void SetSpecTable(const BoosterSpecManager& table);

    // Reads the levels of the live record. A level the record names for a type the table lacks
    // is a data error (GameError).
    void Initialize();
    bool IsInitialized() const { return initialized_; }

    int32_t GetBoosterLevel(BoosterEffectType type) const;
    float GetBoosterValue(BoosterEffectType type) const;
    int32_t GetNextLevelCost(BoosterEffectType type) const;

    // A chance booster fires when a uniform draw in [0, 1) is below its value: never at value 0
    // (level 0), always at value 1.
    bool DiceBooster(BoosterEffectType type);
    static bool DiceFires(float draw, float value) { return draw < value; }

    // An item's score ratio with the item-score booster added.
    float ItemScoreRatio(float collectScoreRatio) const;

    // Buys the next level with coins. At level 20 throws GameError "Booster level cannot be over 20";
    // too few coins returns false and changes nothing.
    bool UpgradeBooster(BoosterEffectType type);

    static constexpr int32_t BoosterMaxLevel = ClientConstants::BoosterMaxLevel;

private:
    static int Slot(BoosterEffectType type);
    const BoosterSpec* Spec(int32_t type) const;
    void SetLevel(int slot, int32_t level);

    DataManager& data_;
    UserDataManager& userData_;
    RandomGenerator& random_;
    std::vector<BoosterSpec> specs_;
    int replacedListener_ = 0;
    bool haveTable_ = false;
    bool initialized_ = false;
    // Index 0 is type 1 (ItemScoreBonus) ... index 5 is type 6.
    std::array<int32_t, 6> currentLevel_{};
    std::array<float, 6> currentValue_{};
    std::array<int32_t, 6> nextLevelCost_{};
};
