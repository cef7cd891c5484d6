/*
 * Collects the skin ids from the plane and bullet tables and picks each player's daily offers from
 * them. Loading gathers all ids as known and a subset as offerable; if either table fails, the
 * catalog is empty and ids are checked by range only. The choice is a hash of player and day over
 * the sorted offerable ids, so nothing has to be stored to repeat it.
 */
#include "SkinCatalog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "DataTables.h"
#include "data/records/CustomizeSpecBullet.h"
#include "data/records/CustomizeSpecPlane.h"

namespace volleyserver {

namespace {

// Adds one table's ids to both lists. Each row is known, but only those priced in coins or ads and
// not owned from the start can be offered.
template <typename Row>
bool AddTable(const std::filesystem::path& file, std::set<int32_t>& known, std::vector<int32_t>& offerable,
              std::string& problem) {
    const std::optional<std::vector<Row>> rows = ReadTable<Row>(file, problem);
    if (!rows) return false;
    for (const Row& row : *rows) {
        known.insert(row.UniqueID);
        const bool ownedFromStart = row.IsDefault || row.IsVIP || row.CostType == CostType::Cash;
        if (!ownedFromStart && (row.CostType == CostType::Coin || row.CostType == CostType::Ad))
            offerable.push_back(row.UniqueID);
    }
    return true;
}

// FNV-1a: small, stable across builds and platforms (std::hash is neither).
uint64_t Mix(uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

SkinCatalog SkinCatalog::Load(const std::filesystem::path& resourcesDir, std::string& problem) {
    std::set<int32_t> known;
    std::vector<int32_t> offerable;
    if (!AddTable<CustomizeSpecPlane>(resourcesDir / "CustomizeSpec_Plane.csv", known, offerable, problem) ||
        !AddTable<CustomizeSpecBullet>(resourcesDir / "CustomizeSpec_Bullet.csv", known, offerable, problem))
        return SkinCatalog();
    return SkinCatalog(std::vector<int32_t>(known.begin(), known.end()), std::move(offerable));
}

SkinCatalog::SkinCatalog(std::vector<int32_t> known, std::vector<int32_t> offerable)
    : known_(known.begin(), known.end()), offerable_(std::move(offerable)) {
    // Offers are picked by position, so the order must not depend on the tables' row order. A
    // duplicate id could also make the gift equal the free skin.
    std::sort(offerable_.begin(), offerable_.end());
    offerable_.erase(std::unique(offerable_.begin(), offerable_.end()), offerable_.end());
}

bool SkinCatalog::IsKnown(int32_t id) const {
    if (!known_.empty()) return known_.count(id) > 0;
    // 10000 lies in neither range and is refused.
    return (id >= 1 && id < 10000) || (id > 10000 && id <= 99999);
}

SkinCatalog::Offers SkinCatalog::ChooseOffers(int32_t userIndex, const std::string& day,
                                              const std::vector<int32_t>& owned) const {
    std::vector<int32_t> candidates;
    for (int32_t id : offerable_)
        if (std::find(owned.begin(), owned.end(), id) == owned.end()) candidates.push_back(id);
    Offers offers;
    if (candidates.empty()) return offers;
    const uint64_t seed = Mix(Mix(14695981039346656037ull, std::to_string(userIndex) + "/"), day);
    const size_t free = static_cast<size_t>(Mix(seed, "free") % candidates.size());
    offers.todayFreeSkin = candidates[free];
    if (candidates.size() > 1) {
        // The gift is a different skin from the day's free one.
        size_t gift = static_cast<size_t>(Mix(seed, "gift") % (candidates.size() - 1));
        // The draw covers one place fewer, and this step jumps over the free skin. With four
        // candidates and free = 1, draws 0, 1, 2 become places 0, 2, 3.
        if (gift >= free) ++gift;
        offers.timeLimitedFreeSkin = candidates[gift];
    }
    return offers;
}

}  // namespace volleyserver
