/*
 * Reads the booster rows, copies each row's separate level columns into lookups indexed by level,
 * and indexes the rows by effect type. The getters pass level and effect through one shared check
 * and then read those lookups, so Initialize must have run first.
 */
#include "data/BoosterSpecManager.h"

#include "base/Format.h"

namespace {
// The twenty value and price columns of a row, by level.
constexpr float BoosterSpec::* kValues[] = {
    &BoosterSpec::EffectValue_Lv1,  &BoosterSpec::EffectValue_Lv2,  &BoosterSpec::EffectValue_Lv3,
    &BoosterSpec::EffectValue_Lv4,  &BoosterSpec::EffectValue_Lv5,  &BoosterSpec::EffectValue_Lv6,
    &BoosterSpec::EffectValue_Lv7,  &BoosterSpec::EffectValue_Lv8,  &BoosterSpec::EffectValue_Lv9,
    &BoosterSpec::EffectValue_Lv10, &BoosterSpec::EffectValue_Lv11, &BoosterSpec::EffectValue_Lv12,
    &BoosterSpec::EffectValue_Lv13, &BoosterSpec::EffectValue_Lv14, &BoosterSpec::EffectValue_Lv15,
    &BoosterSpec::EffectValue_Lv16, &BoosterSpec::EffectValue_Lv17, &BoosterSpec::EffectValue_Lv18,
    &BoosterSpec::EffectValue_Lv19, &BoosterSpec::EffectValue_Lv20,
};
// In both arrays entry n - 1 belongs to level n; the order of the entries is all that ties a
// column to its level.
constexpr int32_t BoosterSpec::* kCosts[] = {
    &BoosterSpec::CostValue_Lv1,  &BoosterSpec::CostValue_Lv2,  &BoosterSpec::CostValue_Lv3,
    &BoosterSpec::CostValue_Lv4,  &BoosterSpec::CostValue_Lv5,  &BoosterSpec::CostValue_Lv6,
    &BoosterSpec::CostValue_Lv7,  &BoosterSpec::CostValue_Lv8,  &BoosterSpec::CostValue_Lv9,
    &BoosterSpec::CostValue_Lv10, &BoosterSpec::CostValue_Lv11, &BoosterSpec::CostValue_Lv12,
    &BoosterSpec::CostValue_Lv13, &BoosterSpec::CostValue_Lv14, &BoosterSpec::CostValue_Lv15,
    &BoosterSpec::CostValue_Lv16, &BoosterSpec::CostValue_Lv17, &BoosterSpec::CostValue_Lv18,
    &BoosterSpec::CostValue_Lv19, &BoosterSpec::CostValue_Lv20,
};
// The lookups index both arrays up to MaxLevel - 1, so raising MaxLevel without adding columns
// must not compile.
static_assert(std::size(kValues) == BoosterSpecManager::MaxLevel && std::size(kCosts) == BoosterSpecManager::MaxLevel);
}  // namespace

std::unique_ptr<BoosterSpecManager> BoosterSpecManager::Create() {
    auto manager = std::make_unique<BoosterSpecManager>();
    manager->Initialize();
    return manager;
}

void BoosterSpecManager::Initialize() {
    SpecList<BoosterSpec> rows = SpecManager<BoosterSpec>(TablePath).GetAllSpecList();
    std::map<BoosterEffectType, std::shared_ptr<BoosterSpec>> table;
    for (const auto& row : rows) {
        // The index is the level itself, so slot 0 is not written here and the getters don't read
        // it.
        for (int32_t level = 1; level <= MaxLevel; ++level) {
            row->EffectValue[level] = EffectValueAt(*row, level);
            row->CostValue[level] = CostValueAt(*row, level);
        }
        // emplace leaves the first row in place and reports false when the effect is already
        // there.
        if (!table.emplace(row->EffectType, row).second) {
            throw GameError(Format("[BoosterSpecManager] {0} names the effect {1} twice", TablePath,
                                   EnumName(row->EffectType)));
        }
    }
    // The members change only after every row has passed, so a repeated effect leaves the earlier
    // table as it was.
    specList = std::move(rows);
    specTable = std::move(table);
}

float BoosterSpecManager::EffectValueAt(const BoosterSpec& spec, int32_t level) {
    return level >= 1 && level <= MaxLevel ? spec.*kValues[level - 1] : 0.0f;
}

int32_t BoosterSpecManager::CostValueAt(const BoosterSpec& spec, int32_t level) {
    return level >= 1 && level <= MaxLevel ? spec.*kCosts[level - 1] : -1;
}

const BoosterSpec* BoosterSpecManager::GetSpecByType(BoosterEffectType type) const {
    const auto it = specTable.find(type);
    return it == specTable.end() ? nullptr : it->second.get();
}

// The level is checked before the effect. Level 0 passes, but the effect must still have a row.
const BoosterSpec& BoosterSpecManager::Require(BoosterEffectType type, int32_t level) const {
    if (level > MaxLevel) throw GameError(Format("Booster level cannot be over {0}", MaxLevel));
    if (level < 0) throw GameError(Format("[BoosterSpecManager] booster level {0} is below 0", level));
    const BoosterSpec* spec = GetSpecByType(type);
    if (spec == nullptr) {
        throw GameError(Format("[BoosterSpecManager] no booster with the effect {0}", static_cast<int32_t>(type)));
    }
    return *spec;
}

float BoosterSpecManager::GetEffectValue(BoosterEffectType type, int32_t level) const {
    const BoosterSpec& spec = Require(type, level);
    return level == 0 ? 0.0f : spec.EffectValue.at(level);
}

int32_t BoosterSpecManager::GetNextLevelCost(BoosterEffectType type, int32_t level) const {
    const BoosterSpec& spec = Require(type, level);
    // A step's price is stored under the level it reaches: level 0 reads slot 1 and level 19 reads
    // slot 20.
    return level == MaxLevel ? -1 : spec.CostValue.at(level + 1);
}
