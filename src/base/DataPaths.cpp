/*
 * Keeps one data folder for the whole process, in two steps: SetDataDir fixes the path and DataDir
 * creates it on disk. File goes through DataDir, so asking for a file's path also makes the
 * folder.
 */
#include "base/DataPaths.h"

#include <cstdlib>
#include <system_error>

#include "base/Log.h"

namespace {
struct PathState {
    std::filesystem::path dir;
    bool resolved = false;
    bool created = false;
};
PathState& State() {
    static PathState state;
    return state;
}
}  // namespace

std::filesystem::path DataPaths::UserDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share";
    return std::filesystem::current_path() / ".local" / "share";
}

void DataPaths::SetDataDir(const std::filesystem::path& dir) {
    PathState& state = State();
    state.dir = dir.empty() ? UserDataHome() / "skyvolley" : dir;
    state.resolved = true;
    // A new path has to be created again, even when an earlier folder already was.
    state.created = false;
    Log::Notice("[DataPaths] data folder {0}", state.dir.string());
}

const std::filesystem::path& DataPaths::DataDir() {
    PathState& state = State();
    if (!state.resolved) SetDataDir({});
    if (!state.created) {
        std::error_code ec;
        std::filesystem::create_directories(state.dir, ec);
        if (ec) Log::Error("[DataPaths] cannot create the data folder {0}: {1}", state.dir.string(), ec.message());
        // Set after a failure too, so there is no second attempt until SetDataDir is called again.
        state.created = true;
    }
    // This refers to the shared state, so a later SetDataDir changes what a kept reference reads.
    return state.dir;
}

std::filesystem::path DataPaths::File(std::string_view name) { return DataDir() / std::string(name); }
