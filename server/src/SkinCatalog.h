#pragma once
// The planes and bullets the server knows, from the game's own tables ("CustomizeSpec_Plane.csv",
// "CustomizeSpec_Bullet.csv"): which ids a record may hold, and which of them can be offered free.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace volleyserver {

class SkinCatalog {
public:
    // Reads both tables from the resources folder; `problem` says why when they cannot be read.
    static SkinCatalog Load(const std::filesystem::path& resourcesDir, std::string& problem);
    // Built from lists (tests, and the fallback when no tables ship with the server).
    SkinCatalog(std::vector<int32_t> known, std::vector<int32_t> offerable);
    SkinCatalog() = default;

    // Without tables every plane id (1 to 9999) and bullet id (10001 to 99999) is accepted.
    bool IsKnown(int32_t id) const;
    bool HasTables() const { return !known_.empty(); }

    // The day's two offers for one player: the free skin of the day and the time-limited gift,
    // drawn from the offerable ids the player does not own (0 when none is left). The same
    // player, day and list give the same choice, so a restarted server offers the same skins.
    struct Offers {
        int32_t todayFreeSkin = 0;
        int32_t timeLimitedFreeSkin = 0;
    };
    Offers ChooseOffers(int32_t userIndex, const std::string& day, const std::vector<int32_t>& owned) const;

private:
    std::set<int32_t> known_;
    std::vector<int32_t> offerable_;
};

}  // namespace volleyserver
