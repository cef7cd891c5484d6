#pragma once
// The whole game started as the program starts it, headless, in temporary folders: resources from
// the source tree, a fresh data folder (or a given one, for a second launch), the calendar at a
// chosen time, deployment settings for the ads and the server, then the start-up object and the
// screens. Tests drive it frame by frame and press buttons by name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <climits>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/Format.h"
#include "base/Log.h"
#include "base/Singleton.h"
#include "boot/GameInitializer.h"
#include "common/TempDir.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayPlane.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkAPI.h"
#include "platform/Application.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/KeyValueStore.h"
#include "platform/Picture.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "platform/headless/HeadlessBackend.h"
#include "player/DataManager.h"
#include "player/TimeManager.h"
#include "player/UserData.h"
#include "player/UserDataManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/PlayUIManager.h"
#include "screens/UIManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"

namespace screens_test {

struct Launch {
    std::string clock = "2026-12-23T08:00:00Z";
    uint64_t seed = 3;
    bool offline = true;          // no server: the token request fails at once
    bool adsReachable = true;     // the device's network, as the ads see it
    std::string adsPrimary = "ready";
    std::string adsFallback = "ready";
    double adBreakSeconds = 1;
    std::string serverOrigin;  // with a server: its origin and certificate
    std::string serverCaFile;
    // Wall time per frame: answers from a server take wall time, frames take almost none.
    int paceMicroseconds = 0;
    int widthPixels = 1080;
    int heightPixels = 1920;
    // The first-start notice was answered in an earlier launch (false: it comes up before loading).
    bool firstStartAnswered = true;
};

class ScreenWorld : private platform::FrameService {
public:
    // `dataDir` empty: a fresh folder removed afterwards.
    explicit ScreenWorld(Launch launch = {}, std::filesystem::path dataDir = {}) : launch_(std::move(launch)) {
        SingletonState::appIsClosing() = false;
        ownsData_ = dataDir.empty();
        data_ = ownsData_ ? MakeTempDir("sv-screens-data-") : dataDir;
        DataPaths::SetDataDir(data_);
        DebugTool::SetCapture([this](LogSeverity severity, std::string_view text) {
            log_.emplace_back(text);
            if (severity >= LogSeverity::Error) errors_.emplace_back(text);
        });
        previousRoot_ = platform::Resources::Root();
        platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
        CalendarClock::SetStart(launch_.clock);
        TimeManager::Reset();
        // Shared pictures go to the test's own folder, never to a real Pictures folder.
        if (const char* before = std::getenv("XDG_PICTURES_DIR")) picturesBefore_ = before;
        setenv("XDG_PICTURES_DIR", (data_ / "Pictures").c_str(), 1);
        platform::SetPictureWriter(platform::CreateSoftwarePictureWriter());
        if (launch_.firstStartAnswered) {
            KeyValueStore settingsStore(data_ / "settings.db");
            settingsStore.SetInt("PermissionCheck", 1);
        }
        GameInstance::ClearTokenIssued();

        DeploymentSettings settings;
        settings.adsPrimary = launch_.adsPrimary;
        settings.adsFallback = launch_.adsFallback;
        settings.adBreakSeconds = launch_.adBreakSeconds;
        if (!launch_.serverOrigin.empty()) {
            settings.serverAddress = launch_.serverOrigin;
            settings.serverCaFile = launch_.serverCaFile;
            settings.crossPromotionAddress = launch_.serverOrigin;
        }
        DeploymentSettings::Install(settings);
        NetworkAPI::UseClient(nullptr);

        platform::HeadlessOptions options;
        options.screen.width = launch_.widthPixels;
        options.screen.height = launch_.heightPixels;
        backend_ = std::make_unique<platform::HeadlessBackend>(options);
        engine_ = std::make_unique<platform::Engine>(*backend_);
        engine_->AddFrameService(*this);
        SoundManager::SetPreload(false);

        StartupOptions startup;
        startup.seed = launch_.seed;
        startup.offline = launch_.offline;
        startup.serverAvailable = !launch_.serverOrigin.empty();
        platform::Scene::CreateObject("GameInitializer").AddComponent<GameInitializer>(startup);
        AnalyticsManager::InitializeFromAwake(data_ / "analytics.jsonl");
        AdsManager::Hooks hooks;
        const bool reachable = launch_.adsReachable;
        hooks.isNetworkReachable = [reachable] { return reachable; };
        AdsManager::InitializeFromAwake(hooks);
        UIManager::Instance()->InitializeFromAwake();
    }

    ~ScreenWorld() override {
        platform::Input::ClearSimulatedTouch();
        engine_->RemoveFrameService(*this);
        engine_.reset();
        backend_.reset();
        AnalyticsManager::Shutdown();
        NetworkAPI::UseClient(nullptr);
        DeploymentSettings::Install(DeploymentSettings{});
        DebugTool::SetCapture({});
        CalendarClock::UseWallClock();
        TimeManager::Reset();
        GameInstance::ClearTokenIssued();
        SingletonState::appIsClosing() = false;
        platform::Resources::SetRoot(previousRoot_);
        platform::SetPictureWriter(nullptr);
        if (picturesBefore_) setenv("XDG_PICTURES_DIR", picturesBefore_->c_str(), 1);
        else unsetenv("XDG_PICTURES_DIR");
        std::error_code ec;
        if (ownsData_) std::filesystem::remove_all(data_, ec);
    }

    void Advance(int frames = 1) {
        for (int i = 0; i < frames && !platform::Application::isQuitting(); ++i) Frame();
    }
    // Frames until `done` holds (false when `maxFrames` ran out first).
    bool AdvanceUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (platform::Application::isQuitting()) return false;
            Frame();
        }
        return done();
    }
    bool Press(const std::string& path) { return backend_->PressButton(path); }
    void BackKey() {
        backend_->PressBackKey();
        Advance();
    }
    // Waits for the title with the pools filled (the game is ready to play).
    void WaitForTitle() {
        ASSERT_TRUE(AdvanceUntil(
            [] {
                return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title &&
                       ObjectPoolManager::Instance()->Filled();
            },
            60 * 30))
            << "state " << UIManager::StateName(UIManager::Instance()->NowState());
    }

    UIManager::eUIState State() const { return UIManager::Instance()->NowState(); }
    bool Logged(std::string_view text) const {
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    const std::vector<std::string>& Errors() const { return errors_; }
    std::string DumpLog() const {
        std::string all;
        for (const std::string& line : log_) all += line + "\n";
        return all;
    }
    std::vector<std::string> AnalyticsEvents() const {
        std::vector<std::string> events;
        std::ifstream in(data_ / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find("\"event\":\"");
            if (at == std::string::npos) continue;
            const size_t start = at + 9;
            events.push_back(line.substr(start, line.find('"', start) - start));
        }
        return events;
    }
    const std::filesystem::path& DataDir() const { return data_; }
    platform::HeadlessBackend& backend() { return *backend_; }
    DataManager& data() { return *DataManager::Instance(); }
    GamePlayManager& gm() { return *GamePlayManager::Instance(); }
    int64_t Coins() const { return UserDataManager::Instance()->GetUserData().CoinAmount; }

private:
    void Frame() {
        backend_->Advance(1);
        if (launch_.paceMicroseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(launch_.paceMicroseconds));
    }
    void PollFrame() override { CalendarClock::AdvanceRealSeconds(platform::Time::unscaledDeltaTime()); }

    Launch launch_;
    std::optional<std::string> picturesBefore_;
    bool ownsData_ = true;
    std::filesystem::path data_, previousRoot_;
    std::unique_ptr<platform::HeadlessBackend> backend_;
    std::unique_ptr<platform::Engine> engine_;
    std::vector<std::string> log_;
    std::vector<std::string> errors_;
};

// One stored value of a store file of a data folder, read through a fresh handle (what is on disk).
inline std::optional<int64_t> StoredNumber(const std::filesystem::path& file, const std::string& key) {
    KeyValueStore store(file);
    if (!store.HasKey(key)) return std::nullopt;
    const int64_t asLong = store.GetLong(key, INT64_MIN);
    return asLong != INT64_MIN ? asLong : static_cast<int64_t>(store.GetInt(key));
}

}  // namespace screens_test

namespace screens_test {

inline std::optional<UserData> StoredRecord(const std::filesystem::path& dataDir) {
    KeyValueStore store(dataDir / "progress.db");
    return UserData::FromJson(store.GetString("UserData"));
}

// The text of the label at a scene path, or a text naming the path when there is none (so a failed
// comparison says which label was missing).
inline std::string LabelText(const std::string& path) {
    platform::GameObject* object = platform::Scene::Find(path);
    auto* label = object ? object->GetComponent<platform::Label>() : nullptr;
    return label ? label->text : std::string("<no label at " + path + ">");
}

// An ad break of the house network, watched to its end.
inline void WatchAd(ScreenWorld& world) {
    ASSERT_TRUE(world.AdvanceUntil([] { return AdsManager::IsShowingAd(); }, 60));
    ASSERT_TRUE(world.AdvanceUntil([] { return !AdsManager::IsShowingAd(); }, 60 * 5));
    world.Advance(2);
}

// Loading done and the title in front: an offline notice over it (a server the player misses) is closed.
inline void ToTitle(ScreenWorld& world) {
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Title, world.State());
}

// From the title: the play button, the start animation and the 2 s fly-in, until the plane may fire.
inline void PlayFromTitle(ScreenWorld& world) {
    ASSERT_TRUE(world.Press("TitleUIManager/Title/PlayButton"));
    ASSERT_TRUE(world.AdvanceUntil(
        [] { return UIManager::Instance()->NowState() == UIManager::eUIState_Playing && !PlayUIManager::Instance()->bIsStartEffect; },
        60 * 5));
}

// A block of the stage put against the plane: the contact a player's crash is.
inline void CrashPlane(ScreenWorld& world) {
    PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    // After a revive the plane is untouchable for a while.
    ASSERT_TRUE(world.AdvanceUntil([plane] { return !plane->isInvincible && GamePlayManager::Instance()->nShieldCount() == 0; }, 60 * 10));
    ASSERT_TRUE(world.AdvanceUntil([] { return ObjectPoolManager::Instance()->ActivatedPlayBlocks().size() > 0; }, 60 * 10));
    PlayBlock* block = nullptr;
    for (PlayBlock* b : ObjectPoolManager::Instance()->ActivatedPlayBlocks()) block = b;
    block->gameObject().SetLocalPosition(platform::Vec2{plane->X(), plane->Y()});
    plane->CollisionCheck(block->gameObject());
    ASSERT_TRUE(plane->IsExploding());
    // The explosion, then the hand-over to the continue offer or the result.
    ASSERT_TRUE(world.AdvanceUntil(
        [] {
            const auto s = UIManager::Instance()->NowState();
            return s == UIManager::eUIState_Continue || s == UIManager::eUIState_Result;
        },
        60 * 5));
}

}  // namespace screens_test
