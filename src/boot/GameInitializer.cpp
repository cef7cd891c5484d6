#include "boot/GameInitializer.h"

#include "base/Log.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/DataManager.h"
#include "player/PlayerPreferences.h"
#include "player/ServerSync.h"
#include "player/UserDataManager.h"
#include "presentation/SoundManager.h"
#include "registry/GameInstance.h"
#include "screens/BotSession.h"
#include "screens/CoinUIManager.h"
#include "screens/DialogUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/UIManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"
#include "services/CrossPromotionManager.h"
#include "services/SocialManager.h"

namespace {
GameInitializer* g_instance = nullptr;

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
    hooks.showCoins = [](int64_t coins) {
        if (CoinUIManager* coinUI = CoinUIManager::Instance()) coinUI->SetUserCoin(coins);
    };
    hooks.dialog = [](ConstStringEnum message, std::function<void()> ok, std::function<void()> cancel) {
        if (DialogUIManager* dialog = DialogUIManager::Instance()) {
            dialog->Initialize(message, std::move(ok), std::move(cancel));
        } else {
            Log::Warning("[DataManager] no dialog to ask about the account switch; keeping the signed-in record");
            ok();
        }
    };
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
    // The clips render on a worker thread from now on; nothing the first title frame shows waits for them.
    SoundManager::PreloadClips();
    // The sound manager exists before anything asks for it (the screens do as they are made); it
    // starts at step 9. A stand-in made on first use would load every clip a second time.
    platform::GameObject& sound = platform::Scene::CreateObject("SoundManager");
    platform::Scene::DontDestroyOnLoad(sound);
    SoundManager& soundManager = sound.AddComponent<SoundManager>();
    // 2. The save data comes first: the string table is built for the language it selects.
    CreatePlayerData();
    data_->InitializeOnAwake();
    // The volumes and desktop choices, next to "Sound" in the settings store; volumes apply at once.
    preferences_ = std::make_unique<PlayerPreferences>(data_->SettingsStore());
    preferences_->SetVolumeListener([preferences = preferences_.get()] {
        SoundManager::SetGroupVolumes(preferences->MusicScale(), preferences->EffectScale());
    });
    SoundManager::SetGroupVolumes(preferences_->MusicScale(), preferences_->EffectScale());
    // 3. The registry and every table, then the game services (a guest until sign-in exists here).
    GameInstance::SetLanguageSource([this] { return static_cast<LanguageType>(data_->GetLanguage()); });
    GameInstance& registry = GameInstance::InitializeFromAwake(options_.seed);
    SocialManager::Initialize();
    data_->SetSkinTables(&registry.customizeSpecPlaneManager(), &registry.customizeSpecBulletManager(),
                         &registry.customizeSpecBGMManager());
    data_->CheckCurrentSkinAvailable();
    // The local record's levels; the loading step reads them again when the server's record replaces it.
    booster_ = std::make_unique<BoosterManager>(*data_, *userData_, registry.randomGenerator());
    booster_->Initialize();
    // Without a configured, trusted server nothing would ever answer the token request.
    const bool serverReachable = !options_.offline && options_.serverAvailable;
    LoadingUIManager::SetNetworkReachable([serverReachable] { return serverReachable; });
    // 4. The screens. The play screen makes the play field, the plane and the pools (filled over the
    //    next frames) as it is created, so the run is ready once the title is.
    UIManager::Instance()->InitializeFromAwake();
    // 5. Rewarded ads: our own house ads need a network only as the device reports it, not the server.
    AdsManager::Hooks ads;
    const bool reachable = !options_.offline;
    ads.isNetworkReachable = [reachable] { return reachable; };
    AdsManager::InitializeFromAwake(std::move(ads));
    // 6. Analytics.
    AnalyticsManager::InitializeFromAwake();
    // 7. Cross-promotion.
    CrossPromotionManager::InitializeOnAwake();
    // 9. Sound.
    soundManager.Initialize();
    GamePlayManager::Instance()->SetEventSink([](std::string_view name) { AnalyticsManager::SendEvent(name); });
    // 10.
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);
    Log::Notice("[GameInitializer] start-up done");

    // The autopilot plays through the screens, as a player would.
    if (options_.bot) BotSession::StartPrinting(options_.runs, registry.randomGenerator().Seed());
}

void GameInitializer::PollFrame() { NetworkAPI::Update(platform::Time::unscaledDeltaTime()); }

void GameInitializer::OnDestroy() {
    if (polling_) {
        if (platform::Engine* engine = platform::Engine::TryCurrent()) engine->RemoveFrameService(*this);
        polling_ = false;
    }
    if (g_instance == this) g_instance = nullptr;
}
