#include "AchievementList.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/CSVReader.h"
#include "data/records/AchievementSpec.h"

namespace volleyserver {

AchievementList AchievementList::Load(const std::filesystem::path& resourcesDir, std::string& problem) {
    const std::filesystem::path file = resourcesDir / "AchievementSpec_Data.csv";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot read " + file.string();
        return AchievementList();
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    CSVReader<AchievementSpec> reader(file.string(), std::string_view(content));
    const std::optional<std::vector<AchievementSpec>> rows = reader.ReadCSV();
    if (!rows) {
        problem = reader.FailureText();
        return AchievementList();
    }
    std::vector<std::string> keys;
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
