#include "core/GameInitializer.h"

#include "core/GameInstance.h"
#include "core/Log.h"
#include <climits>
#include <cstdio>

#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/RunDriver.h"
#include "platform/Input.h"
#include "presentation/ObjectPoolManager.h"
#include "presentation/SoundManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"
#include "services/CrossPromotionManager.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/DataManager.h"
#include "player/ServerSync.h"
#include "player/UserDataManager.h"

namespace {
GameInitializer* g_instance = nullptr;

// Starts the autopilot's session once the pools are full: a run must never wait on a pool fill.
class BotLauncher final : public platform::Component {
public:
    BotLauncher(int64_t runs, uint64_t seed) : runs_(runs), seed_(seed) {}
    void Update() override {
        if (started_ || !ObjectPoolManager::Instance()->Filled()) return;
        started_ = true;
        RunDriver* driver = RunDriver::Instance();
        driver->SetAutopilot(true, [](bool held, platform::Vec2 viewport) {
            platform::Input::SetSimulatedTouch(held, viewport);
        });
        const int32_t runs = runs_ > 0 && runs_ < INT32_MAX ? static_cast<int32_t>(runs_) : INT32_MAX;
        driver->StartSession(
            runs, seed_,
            [](const RunResult& result) {
                // The only thing the game writes on standard output: one line per finished run.
                std::fputs((result.ToJsonLine() + "\n").c_str(), stdout);
                std::fflush(stdout);
            },
            [] { platform::Application::Quit(0); });
    }

private:
    int64_t runs_;
    uint64_t seed_;
    bool started_ = false;
};
}  // namespace

GameInitializer::GameInitializer(StartupOptions options) : options_(options) {}
GameInitializer::~GameInitializer() {
    if (g_instance == this) g_instance = nullptr;
}

GameInitializer* GameInitializer::Instance() { return g_instance; }

void GameInitializer::CreatePlayerData() {
    if (options_.offline || !options_.serverAvailable) server_ = std::make_unique<OfflineServerSync>();
    else server_ = std::make_unique<NetworkServerSync>(true);
    DataManager::Hooks hooks;
    hooks.userId = [] { return GameInstance::UserID(); };
    hooks.isTokenIssued = [] { return GameInstance::IsTokenIssued(); };
    hooks.pauseAudio = [](bool paused) { platform::GetAudio().SetPaused(paused); };
    // Fetching a record never makes a guest id as a side effect.
    userData_ = std::make_unique<UserDataManager>(*server_, [this] { return data_->DeviceIdentifier(); });
    data_ = std::make_unique<DataManager>(*userData_, *server_, std::move(hooks));
}

void GameInitializer::Awake() {
    if (g_instance && g_instance != this) return;  // a second start-up object does nothing
    g_instance = this;
    platform::Scene::DontDestroyOnLoad(gameObject());
    if (!options_.offline && options_.serverAvailable) {
        platform::Engine::Current().AddFrameService(*this);
        polling_ = true;
    }

    // 1. Frame rate.
    platform::Application::SetTargetFrameRate(60);
    // 2. The save data comes first: the string table is built for the language it selects.
    CreatePlayerData();
    data_->InitializeOnAwake();
    // 3. The registry and every table.
    GameInstance& registry = GameInstance::InitializeFromAwake(options_.seed);
    data_->SetSkinTables(&registry.customizeSpecPlaneManager(), &registry.customizeSpecBulletManager(),
                         &registry.customizeSpecBGMManager());
    data_->CheckCurrentSkinAvailable();
    // The local record's levels; the loading step reads them again when the server's record replaces it.
    booster_ = std::make_unique<BoosterManager>(*data_, *userData_, registry.randomGenerator());
    booster_->Initialize();
    // 5. Rewarded ads: our own house ads need a network only as the device reports it, not the server.
    AdsManager::Hooks ads;
    const bool reachable = !options_.offline;
    ads.isNetworkReachable = [reachable] { return reachable; };
    AdsManager::InitializeFromAwake(std::move(ads));
    // 6. Analytics.
    AnalyticsManager::InitializeFromAwake();
    // 7. Cross-promotion.
    CrossPromotionManager::InitializeOnAwake();
    // 8. The run: the play field, the plane and the pools (filled over the next frames).
    RunDriver::Instance()->Setup();
    // 9. Sound.
    platform::GameObject& sound = platform::Scene::CreateObject("SoundManager");
    platform::Scene::DontDestroyOnLoad(sound);
    sound.AddComponent<SoundManager>().Initialize();
    GamePlayManager::Instance()->SetEventSink([](std::string_view name) { AnalyticsManager::SendEvent(name); });
    // 10.
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);
    Log::Notice("[GameInitializer] start-up done");

    if (options_.bot) gameObject().AddComponent<BotLauncher>(options_.runs, registry.randomGenerator().Seed());
}

void GameInitializer::PollFrame() { NetworkAPI::Update(platform::Time::unscaledDeltaTime()); }

void GameInitializer::OnDestroy() {
    if (polling_) {
        if (platform::Engine* engine = platform::Engine::TryCurrent()) engine->RemoveFrameService(*this);
        polling_ = false;
    }
    if (g_instance == this) g_instance = nullptr;
}
