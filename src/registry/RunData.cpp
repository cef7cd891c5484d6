/*
 * Forwards each lookup of a run to the matching manager in the service registry and keeps no state
 * of its own. Since every function goes through GameInstance::Instance(), a call before start-up
 * has made the registry throws GameError.
 */
#include "registry/RunData.h"

#include "base/GameError.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "data/BoosterSpecManager.h"
#include "data/PatternReader.h"
#include "data/StageSpecBlockManager.h"
#include "data/StageSpecItemManager.h"
#include "data/StageSpecManager.h"
#include "data/StageSpecMapManager.h"
#include "registry/GameInstance.h"

namespace rundata {

const StageSpec& Stage(int32_t stage) {
    // Stage numbers below 1 are raised to 1, so 0 and -3 both read the row of stage 1.
    const StageSpec* spec = GameInstance::Instance().stageSpecManager().FindStageSpecById(stage < 1 ? 1 : stage);
    if (!spec) throw GameError("[GamePlayManager] the stage table has no row for stage 1");
    return *spec;
}

float LifeRatio(int32_t stage) {
    // Unlike Stage, this passes the number on without raising it to 1.
    return GameInstance::Instance().stageSpecManager().FindBlockLifeIncereaseRatioByStageIndex(stage);
}

const StageSpecBlock* Block(int32_t id) { return GameInstance::Instance().stageSpecBlockManager().FindBlockSpecById(id); }

const StageSpecItem* Item(int32_t id) { return GameInstance::Instance().stageSpecItemManager().FindBlockSpecById(id); }

const CustomizeSpecPlane* Plane(int32_t id) {
    return GameInstance::Instance().customizeSpecPlaneManager().FindSpecById(id);
}

const CustomizeSpecBullet* Bullet(int32_t id) {
    return GameInstance::Instance().customizeSpecBulletManager().FindSpecById(id);
}

std::string_view BGMPath(int32_t id) { return GameInstance::Instance().customizeSpecBGMManager().FindBGMPathByID(id); }

const BoosterSpec* Booster(int32_t effectType) {
    // The cast does not check the range, so a number that matches no enumerator still reaches the
    // lookup.
    return GameInstance::Instance().boosterSpecManager().GetSpecByType(static_cast<BoosterEffectType>(effectType));
}

std::string_view MapTexture(int32_t mapId) {
    return GameInstance::Instance().stageSpecMapManager().GetTextureNameWithID(mapId);
}

std::string_view MapBottomSprite(int32_t mapId) {
    return GameInstance::Instance().stageSpecMapManager().GetSpriteBottomNameWithID(mapId);
}

// The span does not own the patterns; it is valid only while the registry's reader and its list
// stay in place.
std::span<const Patterns> AllPatterns() { return GameInstance::Instance().patternReader().PatternsList; }

// One generator is shared by all callers, so each draw moves the sequence on for the others. In a
// seeded run, adding or reordering draws changes the later results.
RandomGenerator& Random() { return GameInstance::Instance().randomGenerator(); }

}  // namespace rundata
