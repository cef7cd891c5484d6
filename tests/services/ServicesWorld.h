/*
 * Builds the state a services test runs in and takes it down again, all through object lifetime.
 * Constructing a ServicesWorld installs the settings first, then creates the backend, engine,
 * registry and player in that order; destroying it shuts ads down while the engine still exists.
 * Tests move it on with Advance and read log output through a separate LogLines. The settings,
 * registry and log capture are reached through static calls, so keep one world alive at a time.
 */
#pragma once
// A headless game for the services tests: the shipped resources, a fresh data folder, the registry with
// every table, the player data (offline), and the deployment settings a test chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/Singleton.h"
#include "common/OfflinePlayer.h"
#include "common/TempDir.h"
#include "common/TempResources.h"
#include "net/DeploymentSettings.h"
#include "platform/Engine.h"
#include "platform/Resources.h"
#include "platform/headless/HeadlessBackend.h"
#include "player/DataManager.h"
#include "registry/GameInstance.h"
#include "services/AdsManager.h"

namespace services_test {

// Every log line while alive.
class LogLines {
public:
    LogLines() {
        // The callback holds this object's address, so do not copy or move a LogLines. The
        // destructor clears the capture instead of restoring an earlier one, so two must not
        // overlap.
        DebugTool::SetCapture([this](LogSeverity, std::string_view text) { lines.emplace_back(text); });
    }
    ~LogLines() { DebugTool::SetCapture({}); }
    bool Contains(std::string_view part) const {
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

class ServicesWorld {
public:
    explicit ServicesWorld(DeploymentSettings settings = {}) {
        SingletonState::appIsClosing() = false;
        DeploymentSettings::Install(std::move(settings));
        backend_ = std::make_unique<platform::HeadlessBackend>();
        engine_ = std::make_unique<platform::Engine>(*backend_);
        GameInstance::InitializeFromAwake(3);
        player_ = std::make_unique<OfflinePlayer>(data_.path());
        // The skin tables live in the registry, so InitializeFromAwake has to run before they are
        // handed to the player data.
        GameInstance& registry = GameInstance::Instance();
        player_->data.SetSkinTables(&registry.customizeSpecPlaneManager(), &registry.customizeSpecBulletManager(),
                                    &registry.customizeSpecBGMManager());
    }

    ~ServicesWorld() {
        AdsManager::Shutdown();
        // The engine was built on a reference to the backend, so it has to go first.
        engine_.reset();
        backend_.reset();
        player_.reset();
        GameInstance::ClearTokenIssued();
        SingletonState::appIsClosing() = false;
        DeploymentSettings::Install({});
    }

    void Advance(int frames = 1) { backend_->Advance(frames); }
    platform::HeadlessBackend& backend() { return *backend_; }
    DataManager& data() { return player_->data; }
    const std::filesystem::path& dataDir() const { return data_.path(); }

private:
    // Members are built in this order before the constructor body runs, so the data folder and the
    // resource root are in place before the engine and player are created.
    TempDir data_{"sv-services-data-"};
    ScopedResourceRoot resources_{SV_SOURCE_RESOURCES};
    std::unique_ptr<platform::HeadlessBackend> backend_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<OfflinePlayer> player_;
};

inline DeploymentSettings AdSettings(const char* primary, const char* fallback, double breakSeconds = 1) {
    DeploymentSettings settings;
    settings.adsPrimary = primary;
    settings.adsFallback = fallback;
    settings.adBreakSeconds = breakSeconds;
    return settings;
}

}  // namespace services_test
