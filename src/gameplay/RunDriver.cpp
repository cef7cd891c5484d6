/*
 * Plays a series of runs in the place of the play screen, keeping what a screen would show as
 * plain values and reporting a result for each run. Setup must come first, since it builds the
 * layer and installs the driver with the run manager. StartSession then starts a run, Update flies
 * the plane in and hands control to the manager, and a continue offer or a result ends the run
 * through FinishRun. Further runs start from the next Update.
 */
#include "gameplay/RunDriver.h"

#include "base/Format.h"
#include "base/GameError.h"
#include "data/records/BoosterSpec.h"
#include "gameplay/Autopilot.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectShake.h"
#include "gameplay/PlayField.h"
#include "gameplay/PlayPlane.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "presentation/SoundManager.h"
#include "screens/UIManager.h"

namespace {
constexpr float kFlightPerSecond = 0.5f;  // the fly-in and fly-back take 2 s
}

// Fills only what the manager counts. The run number and seed are set in StartRun, the frame count
// in FinishRun.
void RunResult::TakeCounters(const GamePlayManager& session) {
    stage = session.nGameStage;
    score = session.nNowScore;
    coins = session.nCoinsGained;
    items = session.nGetItemCounter;
    fevers = session.nFeverStarts;
}

std::string RunResult::ToJsonLine() const {
    // The seed may use all 64 bits; it is written unsigned.
    const std::string seedText = std::to_string(seed);
    return Format("{{\"run\":{0},\"seed\":{1},\"stage\":{2},\"score\":{3},\"coins\":{4},\"items\":{5},"
                  "\"fevers\":{6},\"frames\":{7}}}",
                  run, std::string_view(seedText), stage, score, coins, items, fevers, frames);
}

void RunDriver::Setup() {
    if (setUp_) return;
    setUp_ = true;
    UIManager::Instance()->SetScreenSize(static_cast<float>(platform::Screen::width()), platform::Screen::height());
    camera_ = &platform::Scene::CreateObject("GameCamera");
    layer_ = &platform::Scene::CreateObject("PlayLayer", camera_);
    GamePlayManager* gm = GamePlayManager::Instance();
    gm->CameraShake = &camera_->AddComponent<ObjectShake>();
    // The layer exists and the driver is installed before Initialize, so a manager that asks for
    // its screen during set-up gets an answer.
    gm->SetPlayScreen(this);
    gm->Initialize();
}

// Makes one plane for the driver's lifetime; later calls return at once and ignore the id.
// InitializePlane is the way to change planes. It starts at the bottom edge, where the fly-in
// begins.
void RunDriver::CreatePlane(int32_t planeId) {
    if (plane_) return;
    platform::GameObject* object = platform::Scene::Instantiate("PlayPlane", layer_);
    if (!object) throw GameError("[RunDriver] no template \"PlayPlane\"");
    plane_ = object->GetComponent<PlayPlane>();
    if (!plane_) plane_ = &object->AddComponent<PlayPlane>();
    object->SetLocalScale(playfield::Uniform(1.0f));
    object->SetLocalPosition(platform::Vec2{0, -GamePlayManager::Instance()->FieldHeight() * 0.5f});
    plane_->Initialize(planeId);
    object->SetActive(false);
}

void RunDriver::InitializePlane(int32_t planeId) {
    if (!plane_) CreatePlane(planeId);
    plane_->gameObject().SetActive(true);
    plane_->Initialize(planeId);
}

// The autopilot is made the first time it is switched on and afterwards only enabled or disabled.
// An empty sink keeps the one set earlier.
void RunDriver::SetAutopilot(bool on, std::function<void(bool held, platform::Vec2 viewport)> sink) {
    if (on && !autopilot_) autopilot_ = &gameObject().AddComponent<Autopilot>();
    if (!autopilot_) return;
    if (sink) autopilot_->SetFingerSink(std::move(sink));
    autopilot_->SetEnabled(on);
}

void RunDriver::StartSession(int32_t runs, uint64_t seed, RunFinished onRun, SessionFinished onDone) {
    seed_ = seed;
    runsLeft_ = runs;
    runNumber_ = 0;
    onRun_ = std::move(onRun);
    onDone_ = std::move(onDone);
    if (runsLeft_ > 0) {
        StartRun();
    } else if (onDone_) {
        // With zero or fewer runs the callback fires inside this call, before StartSession
        // returns.
        onDone_();  // nothing to play
    }
}

void RunDriver::StartRun() {
    if (runsLeft_ > 0) runsLeft_ -= 1;
    runNumber_ += 1;
    runInProgress_ = true;
    startNextRun_ = false;
    last_ = RunResult{};
    last_.run = runNumber_;
    last_.seed = seed_;
    runStartFrame_ = 0;
    continueOffers = 0;
    GamePlayManager* gm = GamePlayManager::Instance();
    // The old blocks go and the screen values are reset before GameStart, so the new run does not
    // begin with the last one's leftovers.
    gm->ClearAllBlock();
    OpenPlayScreen();
    gm->GameStart();
}

void RunDriver::OpenPlayScreen() {
    UIManager* ui = UIManager::Instance();
    ui->eNowState = UIManager::eUIState_Playing;
    feverEffect = false;
    feverDisplay = false;
    shownFeverGauge = 0;
    guideShown = true;
    // Makes Update play the fly-in; the run's blocks and firing wait for its end.
    bIsStartEffect = true;
    bIsReviveEffect = false;
    fMoveFloat = 0;
    platform::Time::SetTimeScale(1.0f);
    shownScore = 0;
    shownStage = 1;
    stageAndScoreShown = true;
}

void RunDriver::ShowItemText(int32_t id, float value) {
    itemTextId = id;
    itemTextValue = value;
    itemTexts += 1;
}

void RunDriver::FeverStart() {
    feverDisplay = true;
    // The guide comes back for the fever, and the plane's steering leaves it up until the fever is
    // over.
    guideShown = true;
}

void RunDriver::ShowBoosterArea(const BoosterSpec&) { boosterNotices += 1; }

void RunDriver::ShowPowerAndSpeedLevel(float power, float speed) {
    shownPower = power;
    shownSpeed = speed;
}

// Only arms the flight. Update moves the plane from the bottom edge again and completes the revive
// when it arrives.
void RunDriver::ReVive() {
    bIsReviveEffect = true;
    fMoveFloat = 0;
    if (plane_) plane_->ReVive();
}

void RunDriver::OpenContinue(int32_t, int64_t, bool byBooster) {
    continueOffers += 1;
    lastOfferByBooster = byBooster;
    // Without the continue screen the offer cannot be taken: the run ends here.
    FinishRun();
}

void RunDriver::OpenResult() {
    resultsOpened += 1;
    FinishRun();
}

void RunDriver::FinishRun() {
    // An offer and a result can both arrive for one run; the first ends it and the second is
    // ignored, so each run is reported once.
    if (!runInProgress_) return;
    runInProgress_ = false;
    last_.TakeCounters(*GamePlayManager::Instance());
    last_.frames = runStartFrame_;
    UIManager::Instance()->eNowState = UIManager::eUIState_Result;
    if (plane_) plane_->StopFiring();
    if (onRun_) onRun_(last_);
    if (runsLeft_ > 0) {
        // Put off to the next Update because this is called from within the manager's own
        // hand-off. Starting here would clear the blocks and restart the game while that call is
        // still running.
        startNextRun_ = true;
    } else if (onDone_) {
        onDone_();
    }
}

void RunDriver::Update() {
    if (startNextRun_) {
        StartRun();
        return;
    }
    if (!runInProgress_) return;
    // Counts the frames since the run began, in spite of the name; it becomes the result's frame
    // count.
    runStartFrame_ += 1;
    GamePlayManager* gm = GamePlayManager::Instance();
    SoundManager* sound = SoundManager::Instance();
    if (gm->bIsPlaying && !sound->bIsBGMPlaying(SoundManager::eBGM_Stage)) gm->PlayBGM();
    if (!plane_ || (!bIsStartEffect && !bIsReviveEffect)) return;

    fMoveFloat += platform::Time::deltaTime() * kFlightPerSecond;
    const float startY = -gm->FieldHeight() * 0.5f;
    const float endY = -PlayConstants::DefaultPlaneVerticalPos;
    // Capped so that a long last frame cannot carry the plane past its place. With a field height
    // of 1820 the flight goes from -910 to -400, and after 1 s t is 0.5 and y is -655.
    const float t = std::min(fMoveFloat, 1.0f);
    plane_->gameObject().SetLocalPosition(platform::Vec2{0, startY + (endY - startY) * t});
    if (fMoveFloat < 1) return;
    if (bIsStartEffect) {
        bIsStartEffect = false;
        gm->GameCreate();
        plane_->StartFiring();
    } else {
        bIsReviveEffect = false;
        gm->ReViveCompleted();
        gm->CreateStageBlock();
        plane_->StartFiring();
        // Called after the flight, so none of the 3 s are spent on it. Until this call the hit
        // circle is still off from the crash.
        plane_->StartInvincible();
    }
}
