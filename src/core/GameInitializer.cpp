#include "core/GameInitializer.h"

#include "core/GameInstance.h"
#include "core/Log.h"
#include "platform/Application.h"
#include "platform/Scene.h"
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
    server_ = std::make_unique<OfflineServerSync>();
    DataManager::Hooks hooks;
    hooks.userId = [] { return GameInstance::UserID(); };
    hooks.isTokenIssued = [] { return GameInstance::IsTokenIssued(); };
    userData_ = std::make_unique<UserDataManager>(*server_, [this] { return data_->GetDeviceUniqueIdentifier(); });
    data_ = std::make_unique<DataManager>(*userData_, *server_, std::move(hooks));
}

void GameInitializer::Awake() {
    if (g_instance && g_instance != this) return;  // a second start-up object does nothing
    g_instance = this;
    platform::Scene::DontDestroyOnLoad(gameObject());

    platform::Application::SetTargetFrameRate(60);
    // The save data comes first: the string table is built for the language it selects.
    CreatePlayerData();
    data_->InitializeOnAwake();
    GameInstance& registry = GameInstance::InitializeFromAwake(options_.seed);
    data_->SetSkinTables(&registry.customizeSpecPlaneManager(), &registry.customizeSpecBulletManager(),
                         &registry.customizeSpecBGMManager());
    Log::Notice("[GameInitializer] start-up done");
}

void GameInitializer::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
}
