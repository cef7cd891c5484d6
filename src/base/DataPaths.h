#pragma once
// The player's data folder: `--data-dir DIR`, else $XDG_DATA_HOME/skyvolley, else
// ~/.local/share/skyvolley. Start-up calls SetDataDir with the option's value (empty = default).
#include <filesystem>
#include <string_view>

class DataPaths {
public:
    // Empty = the default folder from the environment, resolved at once.
    static void SetDataDir(const std::filesystem::path& dir);
    // The folder, created on first use (a folder that cannot be created is reported once).
    static const std::filesystem::path& DataDir();
    // A file in the data folder: "settings.db", "progress.db", "volley.log", ...
    static std::filesystem::path File(std::string_view name);
    // The user's data folder itself ($XDG_DATA_HOME or ~/.local/share), without "skyvolley".
    static std::filesystem::path UserDataHome();
};
