#pragma once
// The play screen: the layer over the play field during a run (stage and score, fever gauge,
// pick-up texts, booster notice, power and speed levels, crown, drag hint) and the pause popup. It
// owns the player's plane and its entry flights: only when the start flight ends is the first
// stage built and the plane allowed to fire. The run (GamePlayManager) drives it through
// IPlayScreen; a crash hands over to the continue offer or the result screen.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Singleton.h"
#include "gameplay/PlayScreen.h"
#include "platform/Math.h"
#include "platform/Tween.h"

namespace platform {
class Label;
class Sprite;
}  // namespace platform

class PlayUIManager : public Singleton<PlayUIManager>, public IPlayScreen {
public:
    void Initialize();
    void HideRoot();
    void PauseBtn();
    void ResumeBtn();
    void HomeBtn();
    void CheckCrown();
    void GuideMove();
    void PlayStartEvent();
    void PlayReviveEvent();
    void CloseItemText();
    void HideBoosterArea();

    // The dimming layer the play screen shares with the continue offer, the result and the quit popup.
    platform::GameObject* BlackUI() const { return objBlackUI; }
    bool IsBlackShown() const;
    float BlackAlpha() const;
    platform::GameObject* Root() const { return objPlayUI; }
    bool IsShown() const;
    bool IsPauseShown() const;

    // What the screen shows (the autopilot and tests read it, as a player reads the screen).
    float ShownPower() const override { return shownPower_; }
    float ShownSpeed() const override { return shownSpeed_; }
    bool FeverShown() const override { return feverShown_; }
    // A run is on screen and in front: from the start flight until the crash hands over, with no
    // pause or popup over it.
    bool RunOnScreen() const override;

    bool bIsGuideOn = false;
    bool bIsStartEffect = false;
    bool bIsReviveEffect = false;
    bool bIsGuideLeft = true;
    float fMoveSpeed = 1;
    float fMoveFloat = 0;
    platform::Vec2 vStartPos, vEndPos;
    std::string stageFormatString;
    int32_t guideCount = 0;

    // IPlayScreen
    platform::GameObject* PlayLayer() override { return layer_; }
    PlayPlane* CurrentPlane() override { return currentPlane; }
    void CreatePlane(int32_t planeId) override;
    void InitializePlane(int32_t planeId) override;
    bool IsPlaneFlying() const override { return bIsStartEffect || bIsReviveEffect; }
    void SetNowScore(int64_t score) override;
    void SetStageText(int32_t stage) override;
    void SetStageAndScoreEnabled(bool shown) override;
    void ShowItemText(int32_t id, float value) override;
    void SetFeverGauge(int32_t fever) override;
    void FeverStart() override;
    void FeverEnd() override;
    void SetFeverEffect(bool shown) override;
    void ShowBoosterArea(const BoosterSpec& spec) override;
    void ShowPowerAndSpeedLevel(float power, float speed) override;
    bool IsGuideShown() const override { return bIsGuideOn; }
    void HideGuide() override;
    float FieldHeight() const override;
    void SetWhiteOverlay(bool shown, float alpha) override;
    void ReVive() override;
    void OpenContinue(int32_t stage, int64_t score, bool byBooster) override;
    void OpenResult() override;

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    // How far the plane is toward its next level, 0..1, from the level steps it has gathered.
    static float LevelProgress(float steps);

private:
    // A level label's progress bar toward the next level.
    struct LevelBar {
        platform::Sprite* fill = nullptr;
        platform::Label* label = nullptr;
        platform::TweenHandle tween, pulse;
        int32_t level = 0;
        float target = 0;
        float steps = 0;
        bool seen = false;
    };
    void ShowProgress(LevelBar& bar, float steps);
    void SetFills(float amount);
    void TweenFills(float to, float seconds);
    void SetGuide(platform::Vec2 at);

    platform::GameObject* objPlayUI = nullptr;
    platform::GameObject* StageAndScore = nullptr;
    platform::Label* uiScoreText = nullptr;
    platform::Label* uiNowPlayScore = nullptr;
    platform::Sprite* uiFever = nullptr;
    platform::Sprite* uiFeverIconGauge = nullptr;
    platform::GameObject* objItemGetText = nullptr;
    platform::Label* uiItemGetText = nullptr;
    platform::Sprite* uiItemGetPlate = nullptr;  // sized to the text each time it shows
    std::vector<float> textBoundaries_;          // reused by the plate's measurement
    platform::GameObject* objFeverEffect = nullptr;
    platform::GameObject* objPause = nullptr;
    platform::GameObject* objGuide = nullptr;
    platform::GameObject* objBlackUI = nullptr;
    platform::GameObject* objCrown = nullptr;
    platform::Label* PowerLabel = nullptr;
    platform::Label* SpeedLabel = nullptr;
    platform::GameObject* BoosterArea = nullptr;
    PlayPlane* currentPlane = nullptr;
    platform::GameObject* camera_ = nullptr;
    platform::GameObject* layer_ = nullptr;
    platform::TweenHandle feverTween_, iconTween_, stagePulse_;
    float shownPower_ = 0;
    float shownSpeed_ = 0.275f;
    LevelBar power_, speed_;
    bool feverShown_ = false;
};
