/*
 * Keeps level, effect value and next price for each booster type in three parallel arrays, so play
 * code reads them without searching the table. Initialize fills them from the player's record and
 * the booster table, and runs again when the record is replaced. SetLevel is the one place that
 * writes the arrays, which keeps the three in step. An upgrade pays first, then changes the arrays
 * and the record together.
 */
#include "gameplay/BoosterManager.h"

#include "base/GameError.h"
#include "base/Log.h"
#include "base/RandomGenerator.h"
#include "data/BoosterSpecManager.h"
#include "player/DataManager.h"
#include "player/UserDataManager.h"
#include "registry/GameInstance.h"

namespace {
constexpr int kTypes = 6;
}  // namespace

BoosterManager::BoosterManager(DataManager& data, UserDataManager& userData, RandomGenerator& random)
    : data_(data), userData_(userData), random_(random) {
    // A replaced record (sign-in, sign-out) brings its own levels.
    replacedListener_ = userData_.AddReplacedListener([this] {
        // Before the first Initialize there is nothing to refresh, and the table may not be there
        // yet.
        if (initialized_) Initialize();
    });
}

BoosterManager::~BoosterManager() {
    // The listener captured this object, so it must not outlive it.
    userData_.RemoveReplacedListener(replacedListener_);
}

void BoosterManager::SetSpecTable(const std::vector<BoosterSpec>& specs) {
    // The rows are gathered in a local table first; a duplicate throws before specs_ is touched,
    // and the earlier table stays in use.
    std::vector<BoosterSpec> table;
    for (const BoosterSpec& spec : specs) {
        for (const BoosterSpec& seen : table) {
            if (seen.EffectType == spec.EffectType) {
                throw GameError(Format("[BoosterManager] booster table lists effect type {0} twice",
                                       static_cast<int32_t>(spec.EffectType)));
            }
        }
        table.push_back(spec);
    }
    specs_ = std::move(table);
    haveTable_ = true;
}

void BoosterManager::SetSpecTable(const BoosterSpecManager& table) {
    std::vector<BoosterSpec> rows;
    for (const auto& row : table.GetAllSpecs()) rows.push_back(*row);
    SetSpecTable(rows);
}

const BoosterSpec* BoosterManager::Spec(int32_t type) const {
    for (const BoosterSpec& spec : specs_) {
        if (static_cast<int32_t>(spec.EffectType) == type) return &spec;
    }
    return nullptr;
}

// Maps types 1 to 6 to indexes 0 to 5 and throws on anything else, which keeps the array accesses
// of the getters in range.
int BoosterManager::Slot(BoosterEffectType type) {
    const int value = static_cast<int>(type);
    if (value < 1 || value > kTypes) {
        throw GameError(Format("[BoosterManager] no booster of effect type {0}", value));
    }
    return value - 1;
}

void BoosterManager::SetLevel(int slot, int32_t level) {
    const int32_t type = slot + 1;
    const BoosterSpec* spec = Spec(type);
    if (!spec) {
        if (level > 0) throw GameError(Format("[BoosterManager] the booster table has no row for type {0}", type));
        // A type the table lacks and the player never bought stays at nothing.
        currentLevel_[slot] = 0;
        currentValue_[slot] = 0.0f;
        nextLevelCost_[slot] = -1;
        return;
    }
    currentLevel_[slot] = level;
    currentValue_[slot] = BoosterSpecManager::EffectValueAt(*spec, level);
    // The price belongs to the level above the current one: at level 3 this holds the cost of
    // level 4.
    nextLevelCost_[slot] = BoosterSpecManager::CostValueAt(*spec, level + 1);
}

void BoosterManager::Initialize() {
    // A table set by hand wins over the registry's. With neither, specs_ is empty, and a record
    // with any level above 0 makes SetLevel throw.
    if (!haveTable_) {
        if (GameInstance* registry = GameInstance::TryInstance()) SetSpecTable(registry->boosterSpecManager());
    }
    const std::map<int32_t, int32_t> status = data_.GetBoosterStatus();
    for (int slot = 0; slot < kTypes; ++slot) {
        const auto it = status.find(slot + 1);
        // A type the record does not mention counts as level 0.
        int32_t level = it == status.end() ? 0 : it->second;
        // The record is repaired before it becomes live; this guards a table of another shape.
        level = std::clamp(level, 0, BoosterMaxLevel);
        SetLevel(slot, level);
    }
    initialized_ = true;
}

int32_t BoosterManager::GetBoosterLevel(BoosterEffectType type) const { return currentLevel_[Slot(type)]; }
float BoosterManager::GetBoosterValue(BoosterEffectType type) const { return currentValue_[Slot(type)]; }
int32_t BoosterManager::GetNextLevelCost(BoosterEffectType type) const { return nextLevelCost_[Slot(type)]; }

bool BoosterManager::DiceBooster(BoosterEffectType type) {
    // The value is read before the draw, so a bad type throws without using up a random number.
    // With a value of 0.25, a draw of 0.1 fires and a draw of 0.25 does not.
    const float value = GetBoosterValue(type);
    const float draw = random_.Value();
    return DiceFires(draw, value);
}

// The bonus is added to the ratio, not multiplied: 0.01 with a booster value of 0.02 gives 0.03.
float BoosterManager::ItemScoreRatio(float collectScoreRatio) const {
    return collectScoreRatio + GetBoosterValue(BoosterEffectType::ItemScoreBonus);
}

bool BoosterManager::UpgradeBooster(BoosterEffectType type) {
    const int slot = Slot(type);
    if (currentLevel_[slot] >= BoosterMaxLevel) {
        throw GameError(Format("Booster level cannot be over {0}", BoosterMaxLevel));
    }
    // Both checks come before UseCoin, so no coins are spent on a level that cannot be given.
    if (!Spec(slot + 1)) throw GameError(Format("[BoosterManager] the booster table has no row for type {0}", slot + 1));
    if (!data_.UseCoin(nextLevelCost_[slot])) return false;
    // Reached just after the coins are paid; the arrays change first, then the stored level and
    // the upgrade count.
    SetLevel(slot, currentLevel_[slot] + 1);
    data_.UpgradeBoosterLevel(slot + 1);
    data_.IncreaseBoosterUpgradeCount();
    return true;
}
