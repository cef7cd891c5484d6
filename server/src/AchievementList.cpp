/*
 * Collects the achievement keys from one table column and answers whether a key is among them by
 * searching the list from its start. An unreadable table gives an empty list, for which no key is
 * known.
 */
#include "AchievementList.h"

#include <algorithm>

#include "DataTables.h"
#include "data/records/AchievementSpec.h"

namespace volleyserver {

AchievementList AchievementList::Load(const std::filesystem::path& resourcesDir, std::string& problem) {
    const std::filesystem::path file = resourcesDir / "AchievementSpec_Data.csv";
    const std::optional<std::vector<AchievementSpec>> rows = ReadTable<AchievementSpec>(file, problem);
    if (!rows) return AchievementList();
    std::vector<std::string> keys;
    // A repeated id is kept once, at its first place in the table.
    for (const AchievementSpec& row : *rows)
        if (!row.GoogleAchievementID.empty() &&
            std::find(keys.begin(), keys.end(), row.GoogleAchievementID) == keys.end())
            keys.push_back(row.GoogleAchievementID);
    return AchievementList(std::move(keys));
}

bool AchievementList::IsKnown(const std::string& key) const {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

}  // namespace volleyserver
