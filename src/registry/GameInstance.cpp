/*
 * Builds the service registry and holds the process-wide state around it: the instance pointer,
 * the two flags and the user id. InitializeFromAwake creates the scene object, publishes the
 * pointer, and then has LoadTables install the log hook, load the strings, make the random
 * generator and create the managers. Lookups then go through Instance or TryInstance until the
 * object is destroyed. A language source must be installed before InitializeFromAwake to affect
 * the first string load.
 */
#include "registry/GameInstance.h"

#include "base/ErrorReport.h"
#include "base/GameError.h"
#include "base/Log.h"
#include "base/Singleton.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "data/AchievementSpecManager.h"
#include "data/BoosterSpecManager.h"
#include "data/ConstStringManager.h"
#include "data/PatternReader.h"
#include "data/StageSpecBlockManager.h"
#include "data/StageSpecItemManager.h"
#include "data/StageSpecManager.h"
#include "data/StageSpecMapManager.h"
#include "data/StrSymbolManager.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "registry/TextureManager.h"

GameInstance* GameInstance::instance_ = nullptr;
// Turns true only after LoadTables has returned, so it can still be false while instance_ is
// already set.
bool GameInstance::initialized_ = false;
bool GameInstance::isTokenIssued_ = false;
std::string GameInstance::userId_;

namespace {
// Every background picture, loaded up front so that a change of map never waits for a load.
constexpr const char* kBackgroundTexturePathList[] = {
    "BG/bg_desert_01", "BG/bg_fever_01", "BG/bg_field_01",  "BG/bg_fire_01",       "BG/bg_forest_01",
    "BG/bg_ice_01",    "BG/bg_maple_01", "BG/bg_sea_01",    "BG/bg_stonefield_01",
};
}  // namespace

GameInstance::GameInstance() = default;
GameInstance::~GameInstance() {
    // Clears the pointer only if it refers to this object, so destroying another instance cannot
    // unregister the current one.
    if (instance_ == this) instance_ = nullptr;
}

GameInstance& GameInstance::Instance() {
    if (!instance_) throw GameError("GameInstance is not yet initialized");
    return *instance_;
}

// For callers that may run before start-up or after teardown: gives null where Instance would
// throw.
GameInstance* GameInstance::TryInstance() { return instance_; }

platform::GameObject* GameInstance::GameInstanceObject() { return instance_ ? &instance_->gameObject() : nullptr; }

GameInstance& GameInstance::InitializeFromAwake(std::optional<uint64_t> seed) {
    if (instance_) return *instance_;
    initialized_ = false;
    SingletonState::appIsClosing() = false;
    platform::GameObject& object = platform::Scene::CreateObject("GameInstance");
    GameInstance& registry = object.AddComponent<GameInstance>();
    // Published before LoadTables, so code that runs during loading can already reach the registry
    // through Instance, though it sees only the members filled so far.
    instance_ = &registry;
    platform::Scene::DontDestroyOnLoad(object);
    platform::Application::SetKeepScreenOn(true);
    isTokenIssued_ = false;
    registry.LoadTables(seed);
    initialized_ = true;
    return registry;
}

void GameInstance::LoadTables(std::optional<uint64_t> seed) {
    // One touch is tracked by the engine layer itself; the log hook decides what a fault does.
    platform::SetLogHook(&GameInstance::OnLogMessageReceived);
    InitializeConstString();
    // The test is for the presence of a seed, not its value, so a seed of 0 still gives a fixed
    // sequence.
    random_ = std::make_unique<RandomGenerator>(seed ? RandomGenerator(*seed) : RandomGenerator::FromClock());

    // Must exist before the background loop below, which loads through it.
    textureManager_ = std::make_unique<TextureManager>();
    bulletManager_ = CustomizeSpecBulletManager::Create();
    planeManager_ = CustomizeSpecPlaneManager::Create();
    bgmManager_ = CustomizeSpecBGMManager::Create();
    stageSpecManager_ = StageSpecManager::Create();
    stageSpecMapManager_ = StageSpecMapManager::Create();
    stageSpecBlockManager_ = StageSpecBlockManager::Create();
    stageSpecItemManager_ = StageSpecItemManager::Create();
    patternReader_ = PatternReader::Create();
    achievementSpecManager_ = AchievementSpecManager::Create();
    boosterSpecManager_ = BoosterSpecManager::Create();

    for (const char* path : kBackgroundTexturePathList) {
        // A missing picture is logged and the loop goes on, so it does not stop start-up.
        if (!textureManager_->LoadTexture(TextureManager::TextureType::BG, path))
            Log::Warning("[GameInstance] background picture {0} is missing", path);
    }
}

void GameInstance::InitializeConstString() {
    // The symbol registry comes first because the string table is created against it.
    symbolManager_ = std::make_unique<StrSymbolManager>();
    // The first call fetches the stored function, which is tested for being empty; the second pair
    // of parentheses runs it.
    languageType_ = LanguageSource() ? LanguageSource()() : LanguageType::EN;
    constStringManager_ = ConstStringManager::Create(languageType_, *symbolManager_);
    platform::PreferTraditionalChinese(languageType_ == LanguageType::TW);
}

const std::string& GameInstance::GetConstString(ConstStringEnum key) const {
    return constStringManager_->FindString(key);
}

// A function-local static is constructed on first use, so a source can be installed before any
// registry exists. The reference lets SetLanguageSource assign to the same object.
std::function<LanguageType()>& GameInstance::LanguageSource() {
    static std::function<LanguageType()> source;
    return source;
}

// Only stores the source; the strings change at the next InitializeConstString.
void GameInstance::SetLanguageSource(std::function<LanguageType()> source) { LanguageSource() = std::move(source); }

void GameInstance::SetTokenIssued() { isTokenIssued_ = true; }
void GameInstance::ClearTokenIssued() { isTokenIssued_ = false; }

void GameInstance::SetUserID(const std::string& id) {
    Log::Notice("[GameInstance] SetUserID to {0}", id);
    // A token belongs to the id it was issued for.
    if (id != userId_) isTokenIssued_ = false;
    userId_ = id;
}

void GameInstance::OnLogMessageReceived(std::string_view condition, std::string_view stackTrace,
                                        platform::LogType type) {
    (void)stackTrace;
    // Other severities, such as warnings, return here without a report or a quit.
    if (type != platform::LogType::Error && type != platform::LogType::Assert && type != platform::LogType::Exception)
        return;
    ReportFatalError(MakeErrorReport(platform::LogTypeName(type), condition));
    platform::Application::Quit(1);
}

// Goes further than the destructor: besides the pointer it resets both flags and the user id, so a
// later InitializeFromAwake starts with no signed-in user.
void GameInstance::OnDestroy() {
    if (instance_ == this) {
        instance_ = nullptr;
        initialized_ = false;
        isTokenIssued_ = false;
        userId_.clear();
    }
}
