/*
 * Presents a run: the plane's flights in and back, the score, stage, fever and level displays, and
 * the pause board. GamePlayManager holds the run's state, which this screen reads through Run();
 * Awake hands it the screen and the camera shake. Initialize resets the displays and starts the
 * entry flight, Update advances the flight frame by frame, and its end creates the game and starts
 * the firing. ReVive does the same for a second life. Pause, resume and home each check the
 * current UI state first, because they change the global time scale.
 */
#include "screens/PlayUIManager.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/GameError.h"
#include "base/Log.h"
#include "data/records/BoosterSpec.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectShake.h"
#include "gameplay/PlayField.h"
#include "gameplay/PlayPlane.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/TextMeasure.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "player/PlayerPreferences.h"
#include "presentation/SoundManager.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AnalyticsManager.h"

namespace {
constexpr double kItemTextSeconds = 1.2;
constexpr float kItemPlatePadding = 64;  // layout units of plate beside the text, both sides together
constexpr double kBoosterShowSeconds = 1.5;
constexpr float kStageTextAnimScale = 1.3f;
constexpr float kStageTextAnimSeconds = 0.06f;
constexpr float kFlightPerSecond = 0.5f;  // each flight lasts 2 s
constexpr float kProgressSeconds = 0.3f;  // a pick-up's bar filling up
constexpr float kLevelPulseScale = 1.25f;
constexpr float kLevelPulseSeconds = 0.12f;
// What one level of power and of fire rate is: the level label counts whole steps of these.
constexpr float kPowerPerLevel = 1.0f;
// The firing interval at level 1. A shorter interval is faster, so speed levels are counted
// downwards from here.
constexpr float kBaseInterval = 0.275f;
constexpr float kIntervalPerLevel = 0.01f;

GamePlayManager* Run() { return GamePlayManager::Instance(); }
float H() { return UIManager::Instance()->vResolScreen.y; }
}  // namespace

void PlayUIManager::Awake() {
    // The play field sits under the screens: its own objects, then the screen's layer above.
    camera_ = &platform::Scene::CreateObject("GameCamera", &gameObject());
    // The layer hangs under the camera object, which also carries the ObjectShake added below.
    layer_ = &platform::Scene::CreateObject("PlayLayer", camera_);
    objPlayUI = &screens::LoadScreen("Play", &gameObject(), false);
    objBlackUI = &screens::LoadScreen("PlayBlack", &gameObject(), false);
    platform::GameObject* r = objPlayUI;
    StageAndScore = screens::Child(r, "StageAndScore");
    uiScoreText = screens::LabelAt(r, "StageAndScore/Stage");
    uiNowPlayScore = screens::LabelAt(r, "StageAndScore/Score");
    uiFever = screens::SpriteAt(r, "FeverGauge/Back/Bar");
    uiFeverIconGauge = screens::SpriteAt(r, "FeverGauge/Icon");
    objItemGetText = screens::Child(r, "ItemGetText");
    uiItemGetText = screens::LabelAt(r, "ItemGetText");
    uiItemGetPlate = screens::SpriteAt(r, "ItemGetText/Plate");
    objFeverEffect = screens::Child(r, "FeverEffect");
    objPause = screens::Child(r, "Pause");
    objGuide = screens::Child(r, "Guide");
    objCrown = screens::Child(r, "Crown");
    PowerLabel = screens::LabelAt(r, "PowerLabel");
    SpeedLabel = screens::LabelAt(r, "SpeedLabel");
    power_.fill = screens::SpriteAt(r, "PowerLabel/Plate/Progress/Fill");
    speed_.fill = screens::SpriteAt(r, "SpeedLabel/Plate/Progress/Fill");
    // The bars share their labels with the text display, so that ShowProgress can pulse the label
    // of the level that rose.
    power_.label = PowerLabel;
    speed_.label = SpeedLabel;
    BoosterArea = screens::Child(r, "BoosterArea");
    screens::OnClick(r, "PauseButton", [this] { PauseBtn(); });
    screens::OnClick(r, "Pause/Board/ResumeButton", [this] { ResumeBtn(); });
    screens::OnClick(r, "Pause/Board/HomeButton", [this] { HomeBtn(); });

    GamePlayManager* gm = Run();
    // The manager gets its shake and its screen before its Initialize runs, by which time the
    // widgets above are already looked up.
    gm->SetCameraShake(&camera_->AddComponent<ObjectShake>());
    gm->SetPlayScreen(this);
    gm->Initialize();
}

bool PlayUIManager::IsShown() const { return screens::IsShown(objPlayUI); }
bool PlayUIManager::IsPauseShown() const { return screens::IsShown(objPause); }
bool PlayUIManager::IsBlackShown() const { return screens::IsShown(objBlackUI); }
float PlayUIManager::BlackAlpha() const {
    auto* panel = objBlackUI ? objBlackUI->GetComponent<platform::Panel>() : nullptr;
    return panel ? panel->alpha : 0.0f;
}
bool PlayUIManager::RunOnScreen() const {
    // A popup in front takes the finger: the run under it is not steered.
    return IsShown() && (Run()->bIsPlaying() || IsPlaneFlying()) && UIManager::Instance()->NowState() == UIManager::eUIState_Playing;
}

void PlayUIManager::HideRoot() {
    screens::Show(objPlayUI, false);
    // The black cover is a document of its own, so hiding objPlayUI does not remove it.
    UIManager::Instance()->ShowBlackBG(objBlackUI, false, 0);
    // The plane lives on the play field, not under the screen's root: it leaves with the screen.
    if (currentPlane && !Run()->bIsPlaying()) {
        // This part is skipped while a run is still playing, so the plane then stays active and
        // keeps firing.
        currentPlane->StopFiring();
        currentPlane->gameObject().SetActive(false);
    }
}

void PlayUIManager::Initialize() {
    if (stageFormatString.empty()) stageFormatString = screens::Text(ConstStringEnum::UI_StageFormat);
    UIManager* ui = UIManager::Instance();
    ui->SetNowState(UIManager::eUIState_Playing);
    screens::Show(objPlayUI, true);
    LoadingUIManager::Instance()->HideRoot();
    TitleUIManager::Instance()->HideTitleUI();
    TitleUIManager::Instance()->ShowCommonTitle(false);
    ResultUIManager::Instance()->HideRoot();
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();

    // The cover starts fully black, and PlayStartEvent fades it out as the plane flies in.
    ui->ShowBlackBG(objBlackUI, true, 1);
    screens::Show(objItemGetText, false);
    screens::Show(objFeverEffect, false);
    feverShown_ = false;
    if (uiFeverIconGauge) uiFeverIconGauge->fillAmount = 0;

    bIsGuideOn = true;
    bIsGuideLeft = true;
    SetGuide({0, -665});
    screens::Show(objCrown, false);

    // Update flies the plane in while this flag is set. The revive flag is cleared beside it,
    // because both flights share fMoveFloat and the two positions.
    bIsStartEffect = true;
    bIsReviveEffect = false;
    fMoveSpeed = 1;
    fMoveFloat = 0;
    // The flight starts half a screen height below the centre: with a height of 1280 that is y =
    // -640, and it ends at the plane's usual height.
    vStartPos = {0, -H() * 0.5f};
    vEndPos = {0, -PlayConstants::DefaultPlaneVerticalPos};

    screens::SetText(screens::LabelAt(objPause, "Board/Title"), screens::Text(ConstStringEnum::UI_PopupTitle_Pause));
    screens::Show(objPause, false);
    // Clears whatever time scale the previous run left behind.
    platform::Time::SetTimeScale(1);
    // Besides emptying the bars this stops their tweens, which could otherwise go on filling them
    // from an earlier run.
    SetFills(0);
    SetNowScore(0);
    SetStageText(1);
    HideBoosterArea();
    screens::Show(StageAndScore, true);
    Log::Notice("[PlayUIManager] Initialize");
}

// Makes the single plane that later runs reuse, and does nothing when it exists. The plane is left
// inactive below the field until InitializePlane turns it on.
void PlayUIManager::CreatePlane(int32_t planeId) {
    if (currentPlane) return;
    platform::GameObject* object = platform::Scene::Instantiate("PlayPlane", layer_);
    if (!object) {
        throw GameError("[PlayUIManager] no template \"PlayPlane\" (" +
                        (platform::Resources::Root() / "scenes" / "PlayPlane.json").string() + " does not exist)");
    }
    currentPlane = object->GetComponent<PlayPlane>();
    // The template may come without the component, in which case it is added here, so currentPlane
    // is set after this line.
    if (!currentPlane) currentPlane = &object->AddComponent<PlayPlane>();
    object->SetLocalScale(playfield::Uniform(1.0f));
    object->SetLocalPosition({0, -H() * 0.5f});
    currentPlane->Initialize(planeId);
    object->SetActive(false);
}

void PlayUIManager::InitializePlane(int32_t planeId) {
    if (!currentPlane) CreatePlane(planeId);
    currentPlane->gameObject().SetActive(true);
    currentPlane->gameObject().SetLocalPosition({0, -H() * 0.5f});
    // Runs for a reused plane as well, so that it takes on the planeId of this run.
    currentPlane->Initialize(planeId);
}

void PlayUIManager::Update() {
    GamePlayManager* gm = Run();
    // Fever plays its own music; the stage music comes back when it ends.
    if (gm->bIsPlaying() && !gm->bIsFever() && !SoundManager::Instance()->bIsBGMPlaying(SoundManager::eBGM_Stage))
        gm->PlayBGM();
    // Each flag is cleared by its own handler or by the buttons, so the checks cost nothing once
    // guide and flights are over.
    if (bIsGuideOn) GuideMove();
    if (bIsStartEffect) PlayStartEvent();
    if (bIsReviveEffect) PlayReviveEvent();
    CheckCrown();
}

void PlayUIManager::CheckCrown() {
    if (!IsShown()) return;
    const DataManager* data = DataManager::Instance();
    const int64_t best = data ? data->nAdventureHighScore : 0;
    // Reaching the best score is enough, so a tie already shows the crown. With a best of 0 it
    // shows from the first frame.
    screens::Show(objCrown, Run()->nNowScore() >= best);
}

void PlayUIManager::PlayStartEvent() {
    if (!currentPlane) return;
    // At 0.5 per second the value reaches 1 after two seconds; a frame of 0.02 s adds 0.01.
    fMoveFloat += platform::Time::deltaTime() * kFlightPerSecond;
    currentPlane->gameObject().SetLocalPosition(platform::Vec2::Lerp(vStartPos, vEndPos, std::min(fMoveFloat, 1.0f)));
    // The cover fades with the flight: one second in, fMoveFloat is 0.5 and so is the alpha. The
    // limits here and on the position catch a last frame that overshoots 1.
    UIManager::Instance()->ShowBlackBG(objBlackUI, true, std::max(0.0f, 1.0f - fMoveFloat));
    if (fMoveFloat < 1) return;
    UIManager::Instance()->ShowBlackBG(objBlackUI, false, 0);
    // Cleared at the end of the flight so that GameCreate runs once. The plane begins to fire only
    // after the game has been created.
    bIsStartEffect = false;
    Run()->GameCreate();
    currentPlane->StartFiring();
}

float PlayUIManager::FieldHeight() const { return H(); }

void PlayUIManager::SetWhiteOverlay(bool shown, float alpha) { UIManager::Instance()->ShowWhiteBG(shown, alpha); }

void PlayUIManager::ReVive() {
    // The revive returns to the run behind the offer (or behind the crash an extra life saved).
    UIManager::Instance()->ChangeState(UIManager::eUIState_Continue, UIManager::eUIState_Playing);
    // The offer and the dimming are removed first, so the flight back is seen over the run.
    ContinueUIManager::Instance()->HideRoot();
    UIManager::Instance()->ShowBlackBG(objBlackUI, false, 0);
    bIsReviveEffect = true;
    // An entry flight still marked as running would move the same plane and create the game again
    // when it ended.
    bIsStartEffect = false;
    fMoveSpeed = 1;
    fMoveFloat = 0;
    vStartPos = {0, -H() * 0.5f};
    vEndPos = {0, -PlayConstants::DefaultPlaneVerticalPos};
    // The plane is prepared now, but firing and invincibility wait for the end of the flight in
    // PlayReviveEvent.
    if (currentPlane) currentPlane->ReVive();
}

void PlayUIManager::PlayReviveEvent() {
    if (!currentPlane) return;
    fMoveFloat += platform::Time::deltaTime() * kFlightPerSecond;
    currentPlane->gameObject().SetLocalPosition(platform::Vec2::Lerp(vStartPos, vEndPos, std::min(fMoveFloat, 1.0f)));
    if (fMoveFloat < 1) return;
    bIsReviveEffect = false;
    GamePlayManager* gm = Run();
    // The run is marked as revived before new blocks are made, and the plane then starts to fire
    // with its invincibility running.
    gm->ReViveCompleted();
    gm->CreateStageBlock();
    currentPlane->StartFiring();
    currentPlane->StartInvincible();
}

void PlayUIManager::SetNowScore(int64_t score) {
    // Every hit scores: the label's text is rewritten in place, without a new string each frame.
    if (!uiNowPlayScore) return;
    // The longest 64-bit score has 19 digits, 6 separators and a sign, 26 characters in all, so it
    // fits.
    char text[32];
    const size_t length = FormatInto(text, "{0:n0}", {score});
    uiNowPlayScore->text.assign(text, length);
}

void PlayUIManager::SetStageText(int32_t stage) {
    if (stageFormatString.empty()) stageFormatString = screens::Text(ConstStringEnum::UI_StageFormat);
    screens::SetText(uiScoreText, Format(stageFormatString, stage));
    // Stage 1 is the start of a run and gets its text without a pulse.
    if (stage < 2 || !uiScoreText) return;
    platform::GameObject& label = uiScoreText->gameObject();
    stagePulse_.Stop();
    // A pulse cut short leaves the label partly enlarged. Without this reset the next one would
    // start from that size and return to it.
    label.SetLocalScale({1, 1});
    platform::TweenOptions pulse;
    pulse.pingPong = true;  // up to the pulse scale and back, each half as long
    stagePulse_ = platform::Tween::Scale(label, {kStageTextAnimScale, kStageTextAnimScale}, kStageTextAnimSeconds, pulse);
}

void PlayUIManager::SetStageAndScoreEnabled(bool shown) { screens::Show(StageAndScore, shown); }

void PlayUIManager::ShowItemText(int32_t id, float value) {
    // The timer of the previous text would otherwise close this one too early.
    CancelInvoke("CloseItemText");
    std::string text;
    switch (id) {
        case 1:
        case 7: text = Format(screens::Text(ConstStringEnum::UI_ItemGet_PowerUp), value); break;
        case 2: text = Format(screens::Text(ConstStringEnum::UI_ItemGet_SpeedUp), value); break;
        case 3: text = screens::Text(ConstStringEnum::UI_ItemGet_MultiShot); break;
        case 4: text = screens::Text(ConstStringEnum::UI_ItemGet_Shield); break;
        case 5:
        case 8: text = Format(screens::Text(ConstStringEnum::UI_ItemGet_Coin), value); break;
        case 6: text = Format(screens::Text(ConstStringEnum::UI_ItemGet_Fever), value); break;
        case 9: text = Format(screens::Text(ConstStringEnum::UI_ItemGet_Score), value); break;
        // An id outside 1 to 9 leaves the text empty.
        default: break;
    }
    // A dark plate as wide as the text keeps it readable over bright maps and blocks.
    if (uiItemGetPlate && uiItemGetText) {
        // The last boundary is taken as the width of the whole text, and an empty list counts as
        // 0.
        platform::GetTextMeasure().Boundaries(text, uiItemGetText->fontSize, uiItemGetText->bold, textBoundaries_);
        const float width = textBoundaries_.empty() ? 0.0f : textBoundaries_.back();
        // A text 200 units wide gets a plate of 264, but never one wider than the label itself.
        uiItemGetPlate->size.x = std::min(width + kItemPlatePadding, uiItemGetText->size.x);
    }
    screens::SetText(uiItemGetText, std::move(text));
    screens::Show(objItemGetText, true);
    Invoke("CloseItemText", kItemTextSeconds, [this] { CloseItemText(); });
}

void PlayUIManager::CloseItemText() { screens::Show(objItemGetText, false); }

void PlayUIManager::SetFills(float amount) {
    // A running tween would write over the new amount in the next frames, so both are stopped
    // first.
    feverTween_.Stop();
    iconTween_.Stop();
    if (uiFever) uiFever->fillAmount = amount;
    if (uiFeverIconGauge) uiFeverIconGauge->fillAmount = amount;
}

void PlayUIManager::TweenFills(float to, float seconds) {
    feverTween_.Stop();
    iconTween_.Stop();
    if (uiFever) feverTween_ = platform::Tween::Fill(*uiFever, to, seconds);
    if (uiFeverIconGauge) iconTween_ = platform::Tween::Fill(*uiFeverIconGauge, to, seconds);
}

void PlayUIManager::SetFeverGauge(int32_t fever) {
    // A full gauge is left to FeverStart, which fills both bars itself. Below that the value is a
    // share of the maximum, so half the maximum fills the bar to 0.5.
    if (fever >= PlayConstants::FeverGaugeMax) return;
    TweenFills(static_cast<float>(fever) * (1.0f / PlayConstants::FeverGaugeMax), 0.2f);
}

void PlayUIManager::FeverStart() {
    SetFills(1);
    // The bars drain from full to empty over the whole length of the fever, and so serve as its
    // clock.
    TweenFills(0, PlayConstants::FeverTimeMax);
    feverShown_ = true;
    // GuideMove counts turns from here and hides the guide after the eighth, so a count left from
    // before would shorten its stay.
    guideCount = 0;
    bIsGuideOn = true;
    bIsGuideLeft = true;
    SetGuide({0, 150});
}

void PlayUIManager::FeverEnd() {
    feverShown_ = false;
    // Only the plane is told here; the effect object is switched by SetFeverEffect.
    if (currentPlane) currentPlane->FeverOff();
}

void PlayUIManager::SetFeverEffect(bool shown) {
    screens::Show(objFeverEffect, shown);
    if (!shown) feverShown_ = false;
}

void PlayUIManager::SetGuide(platform::Vec2 at) {
    if (!objGuide) return;
    objGuide->SetLocalPosition(at);
    screens::Show(objGuide, true);
}

void PlayUIManager::HideGuide() {
    bIsGuideOn = false;
    screens::Show(objGuide, false);
}

void PlayUIManager::GuideMove() {
    if (!objGuide) return;
    float speed = 0.5f;
    if (Run()->bIsFever()) {
        // The limit applies during fever alone. Outside it the guide swings until HideGuide is
        // called.
        if (guideCount > 7) {
            HideGuide();
            return;
        }
        speed = 1;
    }
    // Scene units: the visible height is two of them.
    platform::Vec2 p = objGuide->localPosition();
    // With H() at 1280 the guide moves 0.5 * 640 = 320 units a second, so a sweep from -200 to 200
    // takes 1.25 s; in fever it takes half that.
    p.x += (bIsGuideLeft ? -1.0f : 1.0f) * speed * platform::Time::deltaTime() * H() * 0.5f;
    objGuide->SetLocalPosition(p);
    // A side counts only while the guide is heading for it, so overshooting the edge cannot count
    // the same turn twice.
    if (bIsGuideLeft && p.x <= -200) {
        bIsGuideLeft = false;
        guideCount += 1;
    } else if (!bIsGuideLeft && p.x >= 200) {
        bIsGuideLeft = true;
        guideCount += 1;
    }
}

void PlayUIManager::ShowBoosterArea(const BoosterSpec& spec) {
    if (auto* icon = screens::SpriteAt(objPlayUI, "BoosterArea/Icon")) icon->spriteName = spec.IconSprite;
    screens::SetText(screens::LabelAt(objPlayUI, "BoosterArea/Label"), screens::Text(spec.MessageStringID));
    screens::Show(BoosterArea, true);
    // A second booster shown within the time restarts it, instead of being hidden by the first
    // one's timer.
    CancelInvoke("HideBoosterArea");
    Invoke("HideBoosterArea", kBoosterShowSeconds, [this] { HideBoosterArea(); });
}

void PlayUIManager::HideBoosterArea() { screens::Show(BoosterArea, false); }

void PlayUIManager::ShowPowerAndSpeedLevel(float power, float speed) {
    shownPower_ = power;
    shownSpeed_ = speed;
    const float powerSteps = std::max(0.0f, power) / kPowerPerLevel;
    const float speedSteps = std::max(0.0f, (kBaseInterval - speed) / kIntervalPerLevel);
    screens::SetText(PowerLabel, Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Power), static_cast<int32_t>(powerSteps + 1.0f)));
    screens::SetText(SpeedLabel, Format(screens::Text(ConstStringEnum::UI_PlaneInfo_Speed), static_cast<int32_t>(speedSteps + 1.0f)));
    ShowProgress(power_, powerSteps);
    ShowProgress(speed_, speedSteps);
}

float PlayUIManager::LevelProgress(float steps) {
    // Rounding slack: 4 x 0.25 is a whole level, not 0.9999 of one.
    const float whole = std::floor(steps + 1e-4f);
    // The slack can round up past the steps: 2.99995 counts as 3 whole levels and leaves a small
    // negative rest, which the clamp turns into 0.
    return std::clamp(steps - whole, 0.0f, 1.0f);
}

// Moves one bar to its new amount and remembers it in the LevelBar for the next comparison. Going
// from 1.25 to 1.5 steps grows the bar from where it stands; going from 1.75 to 2.25 empties it,
// pulses the label and fills it to 0.25.
void PlayUIManager::ShowProgress(LevelBar& bar, float steps) {
    const int32_t level = static_cast<int32_t>(std::floor(steps + 1e-4f));
    const float target = LevelProgress(steps);
    if (!bar.fill) return;
    // Only a gain animates; the first showing and a new run's fall back to nothing are set at once.
    const bool gain = bar.seen && steps > bar.steps + 1e-4f;
    // When the steps are unchanged neither gain nor fall holds, so a tween that is still filling
    // the bar runs on undisturbed.
    const bool fall = !bar.seen || steps < bar.steps - 1e-4f;
    bar.seen = true;
    bar.steps = steps;
    if (!gain) {
        if (fall) {
            bar.tween.Stop();
            bar.pulse.Stop();
            bar.fill->fillAmount = target;
            if (bar.label) bar.label->gameObject().SetLocalScale({1, 1});
        }
        bar.level = level;
        bar.target = target;
        return;
    }
    bar.tween.Stop();
    // A new level starts its bar from empty and the label pulses; within a level the bar grows.
    if (level != bar.level) {
        bar.fill->fillAmount = 0;
        if (bar.label) {
            platform::GameObject& label = bar.label->gameObject();
            bar.pulse.Stop();
            // As in SetStageText, a pulse cut short must not become the size that the next one
            // returns to.
            label.SetLocalScale({1, 1});
            platform::TweenOptions pulse;
            pulse.pingPong = true;
            bar.pulse = platform::Tween::Scale(label, {kLevelPulseScale, kLevelPulseScale}, kLevelPulseSeconds, pulse);
        }
    }
    bar.tween = platform::Tween::Fill(*bar.fill, target, kProgressSeconds);
    bar.level = level;
    bar.target = target;
}

void PlayUIManager::OpenContinue(int32_t stage, int64_t score, bool byBooster) {
    ContinueUIManager::Instance()->Initialize(stage, score, byBooster);
}

void PlayUIManager::OpenResult() { ResultUIManager::Instance()->Initialize(); }

void PlayUIManager::PauseBtn() {
    GamePlayManager* gm = Run();
    // OnApplicationPause calls this at any moment, so a call outside a run, during a revive or
    // with another state in front has to pass without effect.
    if (!gm->bIsPlaying() || gm->bIsReviving()) return;
    UIManager* ui = UIManager::Instance();
    if (ui->NowState() != UIManager::eUIState_Playing) return;
    ui->ChangeState(UIManager::eUIState_Playing, UIManager::eUIState_Pause);
    AnalyticsManager::SendEvent(AnalyticsEventType::Play_Pause);
    platform::Time::SetTimeScale(0);
    screens::Show(objPause, true);
    // The cover used for the entry flight also serves here as the dimming behind the pause board.
    ui->ShowBlackBG(objBlackUI, true, screens::kDimAlpha);
    Log::Notice("[PlayUIManager] PauseBtn");
}

void PlayUIManager::ResumeBtn() {
    UIManager* ui = UIManager::Instance();
    if (ui->NowState() != UIManager::eUIState_Pause) return;
    ui->ChangeState(UIManager::eUIState_Pause, UIManager::eUIState_Playing);
    // The run has a time scale of its own, so the pause gives that back instead of a plain 1.
    platform::Time::SetTimeScale(Run()->fTimeScale());
    screens::Show(objPause, false);
    ui->ShowBlackBG(objBlackUI, false, 0);
    Log::Notice("[PlayUIManager] ResumeBtn");
}

void PlayUIManager::HomeBtn() {
    UIManager* ui = UIManager::Instance();
    if (ui->NowState() != UIManager::eUIState_Pause) return;
    GamePlayManager* gm = Run();
    gm->ClearAllBlock();
    // Pause is left without a return to Playing, because the title's Initialize takes over below.
    ui->LeaveState(UIManager::eUIState_Pause);
    platform::Time::SetTimeScale(gm->fTimeScale());
    screens::Show(objPause, false);
    ui->ShowBlackBG(objBlackUI, false, 0);
    // Leaving mid-run: fever is cleaned up before the title's music starts, the run's coins reach
    // the server as at a result, and no flight is left running.
    gm->Home();
    if (DataManager* data = DataManager::Instance()) data->AddCoin(0, true);
    // Update would otherwise carry on a flight that was under way and, at its end, start the game
    // behind the title.
    bIsStartEffect = false;
    bIsReviveEffect = false;
    SetFeverEffect(false);
    if (currentPlane) {
        currentPlane->StopFiring();
        currentPlane->gameObject().SetActive(false);
    }
    screens::Show(objPlayUI, false);
    TitleUIManager::Instance()->Initialize();
    Log::Notice("[PlayUIManager] HomeBtn");
}

void PlayUIManager::OnApplicationPause(bool paused) {
    // The desktop reports a window that lost focus as paused; the player may keep the run going.
    const PlayerPreferences* preferences = PlayerPreferences::Instance();
    // Missing preferences count as the wish to pause. Getting the focus back does nothing here, so
    // the player resumes with the button.
    if (paused && (!preferences || preferences->PauseOnFocusLoss())) PauseBtn();
}
