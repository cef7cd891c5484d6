#include "core/GameInitializer.h"

#include "core/GameInstance.h"
#include "core/Log.h"
#include "gameplay/BoosterManager.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "platform/Application.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/DataManager.h"
#include "player/ServerSync.h"
#include "player/UserDataManager.h"

namespace {
GameInitializer* g_instance = nullptr;
}

GameInitializer::GameInitializer(StartupOptions options) : options_(options) {}
GameInitializer::~GameInitializer() {
    if (g_instance == this) g_instance = nullptr;
}

GameInitializer* GameInitializer::Instance() { return g_instance; }

void GameInitializer::CreatePlayerData() {
    if (options_.offline) server_ = std::make_unique<OfflineServerSync>();
    else server_ = std::make_unique<NetworkServerSync>(true);
    DataManager::Hooks hooks;
    hooks.userId = [] { return GameInstance::UserID(); };
    hooks.isTokenIssued = [] { return GameInstance::IsTokenIssued(); };
    // Fetching a record never makes a guest id as a side effect.
    userData_ = std::make_unique<UserDataManager>(*server_, [this] { return data_->DeviceIdentifier(); });
    data_ = std::make_unique<DataManager>(*userData_, *server_, std::move(hooks));
}

void GameInitializer::Awake() {
    if (g_instance && g_instance != this) return;  // a second start-up object does nothing
    g_instance = this;
    platform::Scene::DontDestroyOnLoad(gameObject());
    if (!options_.offline) {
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
    booster_ = std::make_unique<BoosterManager>(*data_, *userData_, registry.randomGenerator());
    Log::Notice("[GameInitializer] start-up done");
}

void GameInitializer::PollFrame() { NetworkAPI::Update(platform::Time::unscaledDeltaTime()); }

void GameInitializer::OnDestroy() {
    if (polling_) {
        if (platform::Engine* engine = platform::Engine::TryCurrent()) engine->RemoveFrameService(*this);
        polling_ = false;
    }
    if (g_instance == this) g_instance = nullptr;
}
