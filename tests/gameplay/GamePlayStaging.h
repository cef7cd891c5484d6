#pragma once
// Write access to the run's state for staging a case: a test (or the frame benchmark) puts the run
// where items, stages or fever would have taken it, instead of playing up to it. The game itself
// only reads these through GamePlayManager's accessors.
#include "gameplay/GamePlayManager.h"

struct GamePlayStaging {
    static int32_t& nGameStage(GamePlayManager& gm) { return gm.nGameStage_; }
    static int64_t& nNowScore(GamePlayManager& gm) { return gm.nNowScore_; }
    static bool& bIsFever(GamePlayManager& gm) { return gm.bIsFever_; }
    static bool& bIsSuperPower(GamePlayManager& gm) { return gm.bIsSuperPower_; }
    static int32_t& nShieldCount(GamePlayManager& gm) { return gm.nShieldCount_; }
    static int32_t& nMultiShotCount(GamePlayManager& gm) { return gm.nMultiShotCount_; }
    static float& fPowerUp(GamePlayManager& gm) { return gm.fPowerUp_; }
    static float& fBulletSpeed(GamePlayManager& gm) { return gm.fBulletSpeed_; }
    static int32_t& nNowFever(GamePlayManager& gm) { return gm.nNowFever_; }
    static int32_t& nStageBG(GamePlayManager& gm) { return gm.nStageBG_; }
    static int32_t& nBeforeStageBG(GamePlayManager& gm) { return gm.nBeforeStageBG_; }
    static int32_t& nPlayFrames(GamePlayManager& gm) { return gm.nPlayFrames_; }
};
