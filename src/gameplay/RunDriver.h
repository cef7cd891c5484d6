#pragma once
// A play screen without the screens, for the gameplay tests and benchmarks: the play layer and the
// plane, the plane's fly-in (then `GameCreate` and the firing task) and fly-back, and the displays a
// run keeps. A crash's continue offer and result, which the screens own in the game, end the run
// here with one result. It can play many runs one after another under the autopilot.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Singleton.h"
#include "gameplay/PlayScreen.h"
#include "platform/Math.h"

class Autopilot;
class GamePlayManager;
class ObjectShake;

struct RunResult {
    int32_t run = 0;       // 1 for the first run of the session
    uint64_t seed = 0;     // the shared generator's seed
    int32_t stage = 0;     // stage reached
    int64_t score = 0;
    int64_t coins = 0;     // coins gained in the run
    int32_t items = 0;     // items collected
    int32_t fevers = 0;    // fevers started
    int64_t frames = 0;    // frames from the start of the run to its end

    // {"run":1,"seed":7,"stage":12,"score":48210,"coins":37,"items":9,"fevers":1,"frames":15840}
    std::string ToJsonLine() const;
    // Takes the stage, score, coins, items and fevers from the session as the run ends.
    void TakeCounters(const GamePlayManager& session);
};

class RunDriver : public Singleton<RunDriver>, public IPlayScreen {
public:
    using RunFinished = std::function<void(const RunResult&)>;
    using SessionFinished = std::function<void()>;

    // Start-up: makes the play layer and the camera, becomes the run's play screen and
    // initialises the run (the plane and the pools). Once.
    void Setup();
    // Plays `runs` runs one after another; each reports through `onRun`, then `onDone` is called.
    void StartSession(int32_t runs, uint64_t seed, RunFinished onRun, SessionFinished onDone);
    // One run now: `GameStart` and the fly-in.
    void StartRun();
    // The autopilot steers through the touch input, as a player's finger would.
    // `sink` routes its finger into the touch input (see Autopilot::FingerSink).
    void SetAutopilot(bool on, std::function<void(bool held, platform::Vec2 viewport)> sink = {});

    bool SessionRunning() const { return runsLeft_ > 0 || runInProgress_; }
    bool RunInProgress() const { return runInProgress_; }
    const RunResult& LastResult() const { return last_; }
    Autopilot* Bot() const { return autopilot_; }

    // What the screen shows (read by tests and the autopilot).
    int64_t shownScore = 0;
    int32_t shownStage = 0;
    bool stageAndScoreShown = true;
    int32_t shownFeverGauge = 0;
    bool feverDisplay = false;
    bool feverEffect = false;
    float shownPower = 0;
    float shownSpeed = 0;
    int32_t itemTextId = 0;
    float itemTextValue = 0;
    int32_t itemTexts = 0;
    int32_t boosterNotices = 0;
    bool guideShown = true;
    int32_t continueOffers = 0;
    int32_t resultsOpened = 0;
    bool lastOfferByBooster = false;
    bool bIsStartEffect = false;
    bool bIsReviveEffect = false;
    float fMoveFloat = 0;

    // IPlayScreen
    platform::GameObject* PlayLayer() override { return layer_; }
    PlayPlane* CurrentPlane() override { return plane_; }
    void CreatePlane(int32_t planeId) override;
    void InitializePlane(int32_t planeId) override;
    bool IsPlaneFlying() const override { return bIsStartEffect || bIsReviveEffect; }
    void SetNowScore(int64_t score) override { shownScore = score; }
    void SetStageText(int32_t stage) override { shownStage = stage; }
    void SetStageAndScoreEnabled(bool shown) override { stageAndScoreShown = shown; }
    void ShowItemText(int32_t id, float value) override;
    void SetFeverGauge(int32_t fever) override { shownFeverGauge = fever; }
    void FeverStart() override;
    void FeverEnd() override { feverDisplay = false; }
    void SetFeverEffect(bool shown) override { feverEffect = shown; }
    void ShowBoosterArea(const BoosterSpec& spec) override;
    void ShowPowerAndSpeedLevel(float power, float speed) override;
    bool IsGuideShown() const override { return guideShown; }
    bool RunOnScreen() const override { return runInProgress_; }
    float ShownPower() const override { return shownPower; }
    float ShownSpeed() const override { return shownSpeed; }
    bool FeverShown() const override { return feverDisplay; }
    void HideGuide() override { guideShown = false; }
    void ReVive() override;
    void OpenContinue(int32_t stage, int64_t score, bool byBooster) override;
    void OpenResult() override;

protected:
    void Update() override;

private:
    void OpenPlayScreen();
    void FinishRun();

    platform::GameObject* layer_ = nullptr;
    platform::GameObject* camera_ = nullptr;
    PlayPlane* plane_ = nullptr;
    Autopilot* autopilot_ = nullptr;
    bool setUp_ = false;
    bool runInProgress_ = false;
    bool startNextRun_ = false;
    int32_t runsLeft_ = 0;
    int32_t runNumber_ = 0;
    uint64_t seed_ = 0;
    int64_t runStartFrame_ = 0;
    RunResult last_;
    RunFinished onRun_;
    SessionFinished onDone_;
};
