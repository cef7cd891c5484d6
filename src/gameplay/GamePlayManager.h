#pragma once
// One run of the game from start to game over: stages built from the stage table and the
// patterns, the score, coins, the items' effects on the plane's shooting, fever, mass destruction,
// and the decision after a crash (extra life, continue offer, end). Every delay is a named call on
// this component in game time, so pause and the patterns' time scales apply to all of it alike.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/Singleton.h"
#include "gameplay/PlayField.h"

struct BlockData;
struct Patterns;
struct StageSpec;
struct CustomizeSpecPlane;
class IPlayScreen;
class ObjectShake;
class PlayPlane;

class GamePlayManager : public Singleton<GamePlayManager> {
public:
    // Start-up: resets the run state, creates the hidden plane and the object pools.
    void Initialize();
    // The play screen (or the run driver standing in for it). Must be set before `Initialize`.
    void SetPlayScreen(IPlayScreen* screen) { playScreen_ = screen; }
    IPlayScreen* PlayScreen() const { return playScreen_; }
    // Where analytics events of the run go ("StageClear_Adventure_007"); none until analytics is
    // wired at start-up. The name is only valid during the call.
    using EventSink = std::function<void(std::string_view eventName)>;
    void SetEventSink(EventSink sink) { eventSink_ = std::move(sink); }

    void GameStart();
    void GameCreate();
    void CreateBG();
    void CreateStage();
    void NextStage(float fInterval);
    void CreateStageBlock();
    void PlayBGM();

    void ScoreUp(int64_t nScore);
    int64_t ScoreUpByRatio(float ratio);
    int32_t CoinUP(int32_t value);

    // Item effects; true means the effect was already at its limit and nothing changed.
    void PowerUP(float value);
    bool SpeedUP(float value);
    bool MultiShot();
    bool ShieldUp(bool isPlaneBonus);
    void ShieldDown();
    void FeverUp();
    void FeverEnd();

    void DestroyAllBlock(bool isFeverEnd);
    void DestroyBlocksInLine(int32_t nLine);
    void DestroyBlocksInSlot(int32_t nSlot);
    void ClearAllBlock();

    void GameOver();
    void GameReVive();
    void ReViveCompleted() { bIsReviving = false; }
    void Home();
    void Vibrate();

    // The play field's height in layout units (1024 wide).
    float FieldHeight() const;
    const StageSpec* CurrentStageSpec() const;

    // Read accessors.
    int32_t nGameStage = 0;
    bool bIsPlaying = false;
    int64_t nNowScore = 0;
    bool bIsFever = false;
    bool bIsSuperPower = false;
    bool bIsReviving = false;
    int32_t nShieldCount = 0;
    int32_t nMultiShotCount = 0;
    float fPowerUp = 0;
    float fBulletSpeed = 0;
    int32_t nNowFever = 0;
    float fTimeScale = 1;
    int32_t nGetItemCounter = 0;
    const CustomizeSpecPlane* PlaneSpec = nullptr;
    int32_t nPlaneBulletPower = 0;

    int32_t nStageBG = PlayConstants::FirstMapId;
    int32_t nBeforeStageBG = PlayConstants::FirstMapId;
    int32_t nStagePatternCounter = 0;
    int32_t nStagePatternInterval = 0;
    int32_t nStageBGMCounter = 0;
    int32_t nContinueCounter = 0;
    bool bIsWhiteFade = false;
    float fFadeAlpha = 0;
    int32_t nTypeLine = 0;
    bool extraLifeUsed = false;
    bool extraContinueUsed = false;
    ObjectShake* CameraShake = nullptr;

    // The candidates of the last pattern choice (reused, never shrunk).
    std::vector<const Patterns*> PatternsList;

    // Run statistics for balancing (not shown on screen).
    int32_t nFeverStarts = 0;
    int64_t nCoinsGained = 0;
    // Haptic ticks asked for (the device's haptics are a platform service still to come).
    int64_t nVibrations = 0;

protected:
    void Update() override;

private:
    void StartFever();
    // Fever clean-up shared by a crash, a revive and leaving a run.
    void CleanUpFever();
    void PlaceBlock(const BlockData& entry, int32_t line, const StageSpec& stage, float lifeRatio);
    void ShowLevels();

    IPlayScreen* playScreen_ = nullptr;
    EventSink eventSink_;
    char nameBuffer_[48] = {};
    char eventBuffer_[48] = {};
};
