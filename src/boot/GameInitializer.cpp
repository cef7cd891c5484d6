#include "boot/GameInitializer.h"

#include "base/Log.h"
#include "data/RunSafety.h"
#include "gameplay/BoosterManager.h"
#include "gameplay/GamePlayManager.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UrlOpener.h"
#include "player/DataManager.h"
#include "player/PlayerPreferences.h"
#include "player/ServerSync.h"
#include "player/UserDataManager.h"
#include "presentation/SoundManager.h"
#include "presentation/synth/SfxRecipe.h"
#include "registry/GameInstance.h"
#include "screens/BotSession.h"
#include "screens/CoinUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/DialogUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/SettingUIManager.h"
#include "screens/UIManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"
#include "services/CrossPromotionManager.h"
#include "services/HouseAdNetwork.h"
#include "screens/AchievementUIManager.h"
#include "screens/LeaderboardUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/SignInUIManager.h"
#include "services/AchievementManager.h"
#include "services/ServerGameServices.h"
#include "services/SocialManager.h"

namespace {
// The start-up object that ran; a second one does nothing.
const GameInitializer* g_running = nullptr;
// How often progress a store did not take is offered to it again (half a second at 60 frames/s).
constexpr int kSaveRetryFrames = 30;
}  // namespace

GameInitializer::GameInitializer(StartupOptions options) : options_(options) {}
GameInitializer::~GameInitializer() {
    if (g_running == this) g_running = nullptr;
}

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
    // The game services above the player data.
    hooks.socialIsConnected = [] { return SocialManager::IsConnected(); };
    hooks.socialSignOut = [] { SocialManager::SignOut(); };
    hooks.accumulatedCoinAchievement = [](int64_t amount) { AchievementManager::UpdateAccumulatedCoinAchievement(amount); };
    hooks.accumulatedItemAchievement = [](int32_t amount) { AchievementManager::UpdateAccumulatedItemAchievement(amount); };
    hooks.playCountAchievement = [](int32_t total) { AchievementManager::UpdatePlayCountAchievement(total); };
    hooks.bestScoreAchievement = [](int64_t score) { AchievementManager::UpdateBestScoreAchievement(score); };
    hooks.feverCountAchievement = [](int32_t total) { AchievementManager::UpdateFeverCountAchievement(total); };
    hooks.boosterUpgradeAchievement = [](int32_t total) { AchievementManager::UpdateBoosterUpgradeAchievement(total); };
    hooks.planeCountAchievement = [](int32_t owned) { AchievementManager::UpdatePlaneCountAchievement(owned); };
    hooks.bulletCountAchievement = [](int32_t owned) { AchievementManager::UpdateBulletCountAchievement(owned); };
    // Shown by the next frame that is not in the middle of a run (or of loading).
    hooks.saveFailed = [this] { saveNoticeOwed_ = true; };
    // Fetching a record never makes a guest id as a side effect.
    userData_ = std::make_unique<UserDataManager>(*server_, [this] { return data_->DeviceIdentifier(); });
    data_ = std::make_unique<DataManager>(*userData_, *server_, std::move(hooks));
}

void GameInitializer::Awake() {
    if (g_running && g_running != this) return;
    g_running = this;
    platform::Scene::DontDestroyOnLoad(gameObject());
    network_ = !options_.offline && options_.serverAvailable;
    platform::Engine::Current().AddFrameService(*this);
    polling_ = true;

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
    // The game's own data set must give runs that end (test worlds bring partial tables of their own).
    CheckRunsCanEnd(registry.stageSpecManager(), registry.patternReader());
    // Sounds are rendered later, off the frame; a broken recipe is found now, while the game can still say which.
    for (const char* folder : {"SFX", "BGM"}) {
        for (const std::string& path : platform::Resources::ListFolder(folder)) {
            const auto recipe = platform::Resources::LoadText(path);
            if (recipe && recipe->file.extension() == ".sfx") (void)synth::ParseRecipe(recipe->text(), recipe->file.string());
        }
    }
    SocialManager::Initialize();
    CreateGameServices();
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
    HouseAdNetwork::SetShowcaseHandler([](const HouseAdShowcase& showcase) { OpenShowcasedItem(showcase.id); });
    // 6. Analytics.
    AnalyticsManager::InitializeFromAwake();
    // 7. Cross-promotion: asked only where the game talks to its servers; a click opens the link in the
    //    browser through the engine's URL service (web addresses only).
    if (network_) {
        CrossPromotionManager::Hooks promotion;
        promotion.deviceId = data_->DeviceIdentifier();
        promotion.openLink = [](const std::string& link) { platform::OpenUrl(link); };
        CrossPromotionManager::InitializeOnAwake(std::move(promotion));
    } else {
        Log::Notice("[CrossPromotionManager] NO ADS (offline)");
    }
    // 9. Sound.
    soundManager.Initialize();
    GamePlayManager::Instance()->SetEventSink([](std::string_view name) { AnalyticsManager::SendEvent(name); });
    // 10.
    AnalyticsManager::SendEvent(AnalyticsEventType::App_Restart);
    Log::Notice("[GameInitializer] start-up done");

    // The autopilot plays through the screens, as a player would.
    if (options_.bot)
        BotSession::StartPrinting(options_.runs, registry.randomGenerator().Seed(), options_.onRunLine,
                                  !options_.botWatchesOnly);
}

void GameInitializer::PollFrame() {
    if (network_) NetworkAPI::Update(platform::Time::unscaledDeltaTime());
    CrossPromotionManager::Update();
    if (data_ && data_->HasUnsavedProgress() && ++framesSinceSaveRetry_ >= kSaveRetryFrames) {
        framesSinceSaveRetry_ = 0;
        data_->RetryPendingSaves();
    }
    if (saveNoticeOwed_) ShowSaveNoticeWhenFree();
    if (signInAgainOwed_ && ScreenIsFree() && !UIManager::Instance()->AnyPopupOpen()) {
        signInAgainOwed_ = false;
        // The same sign-in as the settings screen's; closing it goes back to the guest.
        SocialManager::Authenticate("SessionExpired", [] {
            if (SettingUIManager* settings = SettingUIManager::Existing()) settings->SetConnectButton(SocialManager::IsConnected());
        }, [] {
            if (SettingUIManager* settings = SettingUIManager::Existing()) settings->SetConnectButton(false);
        });
    }
}

bool GameInitializer::ScreenIsFree() {
    UIManager* ui = UIManager::Instance();
    if (!ui) return false;
    // Never over a run, even one paused under a popup.
    switch (ui->ScreenState()) {
    case UIManager::eUIState_None:
    case UIManager::eUIState_Loading:
    case UIManager::eUIState_Playing:
    case UIManager::eUIState_Pause:
    case UIManager::eUIState_Continue:
    case UIManager::eUIState_Permission: return false;
    default: return true;
    }
}

void GameInitializer::CreateGameServices() {
    gameServices_ = std::make_unique<ServerGameServices>(&data_->SettingsStore());
    ServerGameServices* services = gameServices_.get();
    ServerGameServices::Prompt prompt;
    prompt.open = [services](AccountError why) {
        if (SignInUIManager* popup = SignInUIManager::Instance()) popup->Open(*services, why);
        else services->CancelSignIn();
    };
    prompt.showError = [](const SignInResult& refusal) {
        if (SignInUIManager* popup = SignInUIManager::Existing()) popup->ShowRefusal(refusal);
    };
    prompt.close = [] {
        if (SignInUIManager* popup = SignInUIManager::Existing()) popup->Close();
    };
    gameServices_->SetPrompt(std::move(prompt));
    gameServices_->SetSessionExpiredHandler([this] { signInAgainOwed_ = true; });
    SocialManager::SetPlatform(network_ ? gameServices_.get() : nullptr);

    SocialManager::Hooks social;
    social.showLeaderboard = [] { LeaderboardUIManager::Instance()->Initialize(); };
    social.showAchievements = [] { AchievementUIManager::Instance()->Initialize(); };
    social.showConnectNotice = [] {
        NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Connect_GooglePlay, 1, ConstStringEnum::UI_Notice_Title);
    };
    social.showOfflineNotice = [this] {
        // As at loading: only a server the player set up, or one this game reached before, is missed.
        if (DeploymentSettings::Current().ServerAddressChosen() || data_->ServerReachedBefore())
            NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Offline, 1, ConstStringEnum::UI_Notice_Title);
    };
    const bool reachable = network_;
    social.serverReachable = [reachable] { return reachable; };
    social.afterSwitch = [this] {
        // The boosters' levels and the selected skins were worked out for the record of the earlier id.
        if (booster_) booster_->Initialize();
        data_->CheckCurrentSkinAvailable();
    };
    SocialManager::SetHooks(std::move(social));
}

void GameInitializer::ShowSaveNoticeWhenFree() {
    if (!ScreenIsFree()) return;
    if (NoticeUIManager* notice = NoticeUIManager::Instance()) {
        saveNoticeOwed_ = false;
        notice->Initialize(ConstStringEnum::UI_Notice_Fail_Save, 1, ConstStringEnum::UI_Notice_Title);
    }
}

void GameInitializer::OnDestroy() {
    CrossPromotionManager::Shutdown();
    if (SocialManager::Platform() == gameServices_.get()) SocialManager::SetPlatform(nullptr);
    SocialManager::SetHooks({});
    if (polling_) {
        if (platform::Engine* engine = platform::Engine::TryCurrent()) engine->RemoveFrameService(*this);
        polling_ = false;
    }
    if (g_running == this) g_running = nullptr;
}
