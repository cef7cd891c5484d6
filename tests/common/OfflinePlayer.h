#pragma once
// The player's data as a headless test world keeps it: no server, a fixed device and system language,
// the stores in the given folder.
#include <filesystem>
#include <string>

#include "player/DataManager.h"
#include "player/ServerSync.h"
#include "player/UserDataManager.h"

struct OfflinePlayer {
    explicit OfflinePlayer(const std::filesystem::path& dir)
        : userData(server, [] { return std::string("device-1"); }), data(userData, server, DeviceHooks()) {
        data.InitializeOnAwake(dir);
    }

    static DataManager::Hooks DeviceHooks() {
        DataManager::Hooks hooks;
        hooks.deviceUniqueIdentifier = [] { return std::string("device-1"); };
        hooks.systemLanguage = [] { return std::string("en_US.UTF-8"); };
        return hooks;
    }

    // Made in this order, gone in the reverse one.
    OfflineServerSync server;
    UserDataManager userData;
    DataManager data;
};
