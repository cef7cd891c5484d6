#pragma once
// The achievements the server keeps progress for: the GoogleAchievementID column of the game's
// "AchievementSpec_Data" table, in table order (rows without an id are left out).
#include <filesystem>
#include <string>
#include <vector>

namespace volleyserver {

class AchievementList {
public:
    // Reads the table from the resources folder; without it (`problem` says why) the list is empty.
    static AchievementList Load(const std::filesystem::path& resourcesDir, std::string& problem);
    explicit AchievementList(std::vector<std::string> keys) : keys_(std::move(keys)) {}
    AchievementList() = default;

    const std::vector<std::string>& Keys() const { return keys_; }
    bool IsKnown(const std::string& key) const;

private:
    std::vector<std::string> keys_;
};

}  // namespace volleyserver
