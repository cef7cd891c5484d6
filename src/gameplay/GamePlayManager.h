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
    // The play screen, which installs itself when it is made. Must be set before `Initialize`.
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
    void ReViveCompleted() { bIsReviving_ = false; }
    void Home();
    void Vibrate();
    static constexpr float kRumbleStrength = 0.6f;    // of the controller's strongest
    static constexpr int kRumbleMilliseconds = 120;

    // The play field's height in layout units (1024 wide).
    float FieldHeight() const;
    const StageSpec* CurrentStageSpec() const;

    // Read accessors: the run's state as the run left it. Tests and the frame benchmark stage a
    // case through GamePlayStaging (tests/gameplay/GamePlayStaging.h) instead of playing up to it.
    int32_t nGameStage() const { return nGameStage_; }
    bool bIsPlaying() const { return bIsPlaying_; }
    int64_t nNowScore() const { return nNowScore_; }
    bool bIsFever() const { return bIsFever_; }
    bool bIsSuperPower() const { return bIsSuperPower_; }
    bool bIsReviving() const { return bIsReviving_; }
    int32_t nShieldCount() const { return nShieldCount_; }
    int32_t nMultiShotCount() const { return nMultiShotCount_; }
    float fPowerUp() const { return fPowerUp_; }
    float fBulletSpeed() const { return fBulletSpeed_; }
    int32_t nNowFever() const { return nNowFever_; }
    float fTimeScale() const { return fTimeScale_; }
    int32_t nGetItemCounter() const { return nGetItemCounter_; }
    // Frames of play in this run (paused frames left out): the leaderboard weighs a score by them.
    int32_t nPlayFrames() const { return nPlayFrames_; }
    const CustomizeSpecPlane* PlaneSpec() const { return PlaneSpec_; }
    int32_t nPlaneBulletPower() const { return nPlaneBulletPower_; }
    int32_t nStageBG() const { return nStageBG_; }
    int32_t nBeforeStageBG() const { return nBeforeStageBG_; }
    int32_t nStagePatternCounter() const { return nStagePatternCounter_; }
    int32_t nStagePatternInterval() const { return nStagePatternInterval_; }
    int32_t nStageBGMCounter() const { return nStageBGMCounter_; }
    int32_t nContinueCounter() const { return nContinueCounter_; }
    bool bIsWhiteFade() const { return bIsWhiteFade_; }
    float fFadeAlpha() const { return fFadeAlpha_; }
    int32_t nTypeLine() const { return nTypeLine_; }
    bool extraLifeUsed() const { return extraLifeUsed_; }
    bool extraContinueUsed() const { return extraContinueUsed_; }
    ObjectShake* CameraShake() const { return CameraShake_; }
    // The candidates of the last pattern choice (reused, never shrunk).
    const std::vector<const Patterns*>& PatternsList() const { return PatternsList_; }
    // Run statistics for balancing (not shown on screen).
    int32_t nFeverStarts() const { return nFeverStarts_; }
    int64_t nCoinsGained() const { return nCoinsGained_; }
    // Haptic ticks asked for (the device's haptics are a platform service still to come).
    int64_t nVibrations() const { return nVibrations_; }
    // The play camera's shake, which the play screen makes with the camera.
    void SetCameraShake(ObjectShake* shake) { CameraShake_ = shake; }

    // Tests and the benchmark write the state only through it (staging a case).
    friend struct GamePlayStaging;

protected:
    void Update() override;

private:
    void StartFever();
    // Fever clean-up shared by a crash, a revive and leaving a run.
    void CleanUpFever();
    void PlaceBlock(const BlockData& entry, int32_t line, const StageSpec& stage, float lifeRatio);
    void ShowLevels();

    int32_t nGameStage_ = 0;
    bool bIsPlaying_ = false;
    int64_t nNowScore_ = 0;
    bool bIsFever_ = false;
    bool bIsSuperPower_ = false;
    bool bIsReviving_ = false;
    int32_t nShieldCount_ = 0;
    int32_t nMultiShotCount_ = 0;
    float fPowerUp_ = 0;
    float fBulletSpeed_ = 0;
    int32_t nNowFever_ = 0;
    float fTimeScale_ = 1;
    int32_t nGetItemCounter_ = 0;
    int32_t nPlayFrames_ = 0;
    const CustomizeSpecPlane* PlaneSpec_ = nullptr;
    int32_t nPlaneBulletPower_ = 0;
    int32_t nStageBG_ = PlayConstants::FirstMapId;
    int32_t nBeforeStageBG_ = PlayConstants::FirstMapId;
    int32_t nStagePatternCounter_ = 0;
    int32_t nStagePatternInterval_ = 0;
    int32_t nStageBGMCounter_ = 0;
    int32_t nContinueCounter_ = 0;
    bool bIsWhiteFade_ = false;
    float fFadeAlpha_ = 0;
    int32_t nTypeLine_ = 0;
    bool extraLifeUsed_ = false;
    bool extraContinueUsed_ = false;
    ObjectShake* CameraShake_ = nullptr;
    std::vector<const Patterns*> PatternsList_;
    int32_t nFeverStarts_ = 0;
    int64_t nCoinsGained_ = 0;
    int64_t nVibrations_ = 0;
    IPlayScreen* playScreen_ = nullptr;
    EventSink eventSink_;
    char nameBuffer_[48] = {};
    char eventBuffer_[48] = {};
};
