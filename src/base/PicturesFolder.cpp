/*
 * Finds the user's pictures folder from the most direct setting to the most general: the
 * environment variable, then the user-dirs.dirs file, then Pictures under the home folder. Parsing
 * is kept apart from the environment and file access, so it works on any text and home folder.
 */
#include "base/PicturesFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// Makes an unset variable look the same as an empty one.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view text, const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (line.compare(start, kKey.size(), kKey) != 0) continue;
        // Trailing blanks and a carriage return are removed before the quotes, which are
        // recognised only at the very ends of the value.
        std::string value = line.substr(start + kKey.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Values that start with neither $HOME nor a slash are skipped and leave an earlier match
        // in place.
        if (value.rfind("$HOME", 0) == 0) {
            // Leading slashes must go, because joining home with "/Pictures" would discard home
            // and give /Pictures.
            std::string rest = value.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            found = rest.empty() ? home : home / rest;
        } else if (!value.empty() && value.front() == '/') {
            found = std::filesystem::path(value);
        }
        // A later line wins, as the desktop's own tools read it.
    }
    return found;
}

std::filesystem::path PicturesFolder() {
    const std::string direct = Env("XDG_PICTURES_DIR");
    if (!direct.empty()) return direct;
    const std::filesystem::path home = Env("HOME");
    std::filesystem::path config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home / ".config";
    if (!config.empty()) {
        std::ifstream in(config / "user-dirs.dirs");
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            if (auto found = PicturesDirFromUserDirs(text.str(), home)) return *found;
        }
    }
    // An empty path means that no folder could be worked out, so the caller must check for it.
    return home.empty() ? std::filesystem::path{} : home / "Pictures";
}
