#pragma once
// Everything a run asks of the screens above it: the layer blocks live on, the plane the play
// screen owns and its flights, the displays it keeps (score, stage, gauges, pick-up texts), the
// field's size, the white flash, and the hand-offs at a crash (the continue offer, the result) and
// at a revive. The play screen implements it and installs itself when it is made; gameplay never
// includes the screens.
#include <cstdint>

namespace platform {
class GameObject;
}
class PlayPlane;
struct BoosterSpec;

class IPlayScreen {
public:
    virtual ~IPlayScreen() = default;

    // The layer under which blocks, items, bullets and bursts are placed.
    virtual platform::GameObject* PlayLayer() = 0;
    virtual PlayPlane* CurrentPlane() = 0;
    // Makes the plane once, hidden; `InitializePlane` shows it and sets it up for a run.
    virtual void CreatePlane(int32_t planeId) = 0;
    virtual void InitializePlane(int32_t planeId) = 0;
    // The plane's fly-in or fly-back is running (no steering, no firing).
    virtual bool IsPlaneFlying() const = 0;

    virtual void SetNowScore(int64_t score) = 0;
    virtual void SetStageText(int32_t stage) = 0;
    virtual void SetStageAndScoreEnabled(bool shown) = 0;
    virtual void ShowItemText(int32_t id, float value) = 0;
    virtual void SetFeverGauge(int32_t fever) = 0;
    virtual void FeverStart() = 0;
    virtual void FeverEnd() = 0;
    virtual void SetFeverEffect(bool shown) = 0;
    virtual void ShowBoosterArea(const BoosterSpec& spec) = 0;
    virtual void ShowPowerAndSpeedLevel(float power, float speed) = 0;
    virtual bool IsGuideShown() const = 0;
    virtual void HideGuide() = 0;

    // What a player reads off the screen (the autopilot plays by it): a run is in play in front
    // (the finger steers only then), the shown power bonus and shooting interval, and whether fever
    // is on show.
    virtual bool RunOnScreen() const = 0;
    virtual float ShownPower() const = 0;
    virtual float ShownSpeed() const = 0;
    virtual bool FeverShown() const = 0;

    // The play field's height in layout units (the virtual screen's: 1024 wide).
    virtual float FieldHeight() const = 0;
    // The full-screen white layer of a crash's flash.
    virtual void SetWhiteOverlay(bool shown, float alpha) = 0;

    // The revive: the screen state returns to the run and the plane flies back in; when the flight
    // ends the screen calls `ReViveCompleted` and `CreateStageBlock`.
    virtual void ReVive() = 0;
    virtual void OpenContinue(int32_t stage, int64_t score, bool byBooster) = 0;
    virtual void OpenResult() = 0;
};
