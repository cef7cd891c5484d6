#pragma once
// Temporary folders: every file a test or benchmark writes lives in one, never in a player's folders.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder, named `prefix` and six random characters.
// The caller removes it. Throws when the folder cannot be made, so no test runs on a missing folder.
inline std::filesystem::path MakeTempDir(std::string_view prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    return pattern;
}

// A fresh folder removed, with all it holds, when the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "sv-test-") : path_(MakeTempDir(prefix)) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
