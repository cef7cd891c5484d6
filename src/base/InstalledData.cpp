#include "base/InstalledData.h"

#include <system_error>

namespace {

// A folder counts as the data set when it holds the table every run reads first.
bool HoldsDataSet(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "StageSpec_Data.csv", ec);
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path f = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    const std::filesystem::path d = std::filesystem::weakly_canonical(folder, ec);
    if (ec || d.empty()) return false;
    const std::filesystem::path rel = f.lexically_relative(d);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string DataSetLocation::MissingMessage() const {
    std::string text = "the game's data set is not in ";
    for (size_t i = 0; i < tried.size(); ++i) {
        if (i > 0) text += i + 1 == tried.size() ? " or " : ", ";
        text += tried[i].string();
    }
    if (tried.empty()) text += "any known place";
    return text;
}

DataSetLocation FindDataSet(const DataSetSearch& search) {
    DataSetLocation location;
    if (!search.program.empty() && !search.installed.empty()) {
        const std::filesystem::path installed = (search.program.parent_path() / search.installed).lexically_normal();
        location.tried.push_back(installed);
        if (HoldsDataSet(installed)) {
            location.found = installed;
            return location;
        }
    }
    if (!search.buildDir.empty() && !search.sourceData.empty() && IsInside(search.program, search.buildDir)) {
        location.tried.push_back(search.sourceData);
        if (HoldsDataSet(search.sourceData)) location.found = search.sourceData;
    }
    return location;
}

std::filesystem::path RunningProgram(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self;
    if (argv0 == nullptr || *argv0 == '\0') return {};
    return std::filesystem::absolute(argv0, ec);
}
