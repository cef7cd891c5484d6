#pragma once
// The service registry: the table managers, the string table, the texture store and the shared random
// generator, on one persistent scene object "GameInstance". Made once by InitializeFromAwake during
// start-up; everything else reaches it through GameInstance::Instance().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/RandomGenerator.h"
#include "data/ConstStringEnum.h"
#include "data/Enums.h"
#include "platform/Component.h"
#include "platform/Log.h"

class AchievementSpecManager;
class BoosterSpecManager;
class ConstStringManager;
class CustomizeSpecBGMManager;
class CustomizeSpecBulletManager;
class CustomizeSpecPlaneManager;
class PatternReader;
class StageSpecBlockManager;
class StageSpecItemManager;
class StageSpecManager;
class StageSpecMapManager;
class StrSymbolManager;
class TextureManager;

namespace platform {
class GameObject;
}

class GameInstance final : public platform::Component {
public:
    GameInstance();
    ~GameInstance() override;

    // The registry; throws GameError("GameInstance is not yet initialized") before start-up made it.
    static GameInstance& Instance();
    static GameInstance* TryInstance();
    // Creates and fills the registry once; later calls return the first one and do nothing else.
    // `seed` fixes the random generator (a reproducible run); without it the generator is clock-seeded.
    static GameInstance& InitializeFromAwake(std::optional<uint64_t> seed = std::nullopt);

    static bool Initialized() { return initialized_; }
    static bool IsTokenIssued() { return isTokenIssued_; }
    static void SetTokenIssued();
    // Forgets the token (the signed-in id changed, or the token request failed).
    static void ClearTokenIssued();
    static const std::string& UserID() { return userId_; }
    static void SetUserID(const std::string& id);
    static platform::GameObject* GameInstanceObject();

    // The log hook: an error, assertion or exception reported to the platform log is written to standard
    // error and volley.log (severity, source, message), and the game quits with status 1.
    static void OnLogMessageReceived(std::string_view condition, std::string_view stackTrace, platform::LogType type);

    // Rebuilds the symbol registry and the string map for the language the save data selects.
    void InitializeConstString();
    // Where InitializeConstString reads the selected language (start-up installs the save data's);
    // without one the strings are English.
    static void SetLanguageSource(std::function<LanguageType()> source);
    const std::string& GetConstString(ConstStringEnum key) const;

    RandomGenerator& randomGenerator() { return *random_; }
    LanguageType languageType() const { return languageType_; }
    StrSymbolManager& symbolManager() const { return *symbolManager_; }
    ConstStringManager& constStringManager() const { return *constStringManager_; }
    TextureManager& textureManager() const { return *textureManager_; }
    CustomizeSpecBulletManager& customizeSpecBulletManager() const { return *bulletManager_; }
    CustomizeSpecPlaneManager& customizeSpecPlaneManager() const { return *planeManager_; }
    CustomizeSpecBGMManager& customizeSpecBGMManager() const { return *bgmManager_; }
    StageSpecManager& stageSpecManager() const { return *stageSpecManager_; }
    StageSpecMapManager& stageSpecMapManager() const { return *stageSpecMapManager_; }
    StageSpecBlockManager& stageSpecBlockManager() const { return *stageSpecBlockManager_; }
    StageSpecItemManager& stageSpecItemManager() const { return *stageSpecItemManager_; }
    PatternReader& patternReader() const { return *patternReader_; }
    AchievementSpecManager& achievementSpecManager() const { return *achievementSpecManager_; }
    BoosterSpecManager& boosterSpecManager() const { return *boosterSpecManager_; }

    void OnDestroy() override;

private:
    static std::function<LanguageType()>& LanguageSource();
    void LoadTables(std::optional<uint64_t> seed);

    static GameInstance* instance_;
    static bool initialized_;
    static bool isTokenIssued_;
    static std::string userId_;

    std::unique_ptr<RandomGenerator> random_;
    LanguageType languageType_ = LanguageType::EN;
    std::unique_ptr<StrSymbolManager> symbolManager_;
    std::unique_ptr<ConstStringManager> constStringManager_;
    std::unique_ptr<TextureManager> textureManager_;
    std::unique_ptr<CustomizeSpecBulletManager> bulletManager_;
    std::unique_ptr<CustomizeSpecPlaneManager> planeManager_;
    std::unique_ptr<CustomizeSpecBGMManager> bgmManager_;
    std::unique_ptr<StageSpecManager> stageSpecManager_;
    std::unique_ptr<StageSpecMapManager> stageSpecMapManager_;
    std::unique_ptr<StageSpecBlockManager> stageSpecBlockManager_;
    std::unique_ptr<StageSpecItemManager> stageSpecItemManager_;
    std::unique_ptr<PatternReader> patternReader_;
    std::unique_ptr<AchievementSpecManager> achievementSpecManager_;
    std::unique_ptr<BoosterSpecManager> boosterSpecManager_;
};
