#pragma once
// The touch and the back key as latched for this frame, and where the touch goes: the topmost button (or
// touch-blocking widget) under the finger is pressed and clicked, a scroll view under it is dragged.
// Internal to src/platform/: game code reads Input and gets Button clicks.
#include "platform/Backend.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class Button;
class ScrollView;
class SceneRegistry;

class InputRouter {
public:
    // Puts the simulated finger (when set) and a simulated back key in place of the backend's.
    void ApplySimulated(FrameInput& input);
    // Latches the frame's touch and back key.
    void Latch(const FrameInput& input);
    // Presses, drags and clicks against the scene, when the touch went down, came up or drags a view.
    void Route(const SceneRegistry& scene);

    bool touchDown() const { return touchDown_; }
    bool touchHeld() const { return touchHeld_; }
    bool touchUp() const { return touchUp_; }
    Vec2 touchViewport() const { return touchViewport_; }
    bool backDown() const { return backDown_; }

    void SetSimulatedTouch(bool held, Vec2 viewport) {
        simulated_ = true;
        simulatedHeld_ = held;
        simulatedViewport_ = viewport;
    }
    void ClearSimulatedTouch() { simulated_ = false; }
    // The back key goes down in the next frame, whatever the backend saw.
    void PressSimulatedBackKey() { simulatedBack_ = true; }
    void SetMultiTouch(bool enabled) { multiTouch_ = enabled; }
    bool multiTouch() const { return multiTouch_; }

private:
    void TouchWentDown(const SceneRegistry& scene, Vec2 point);
    void Drag(Vec2 point);
    void Release(Vec2 point);

    bool touchHeld_ = false;
    bool touchDown_ = false;
    bool touchUp_ = false;
    Vec2 touchViewport_;
    bool backDown_ = false;
    bool simulated_ = false;  // Input::SetSimulatedTouch overrides the backend's finger
    bool simulatedHeld_ = false;
    Vec2 simulatedViewport_;
    bool simulatedBack_ = false;
    bool multiTouch_ = false;

    WeakRef<Button> pressedButton_;
    // A drag on a scroll view: the view, where the finger and the strip were when it went down.
    WeakRef<ScrollView> dragView_;
    Vec2 dragStartTouch_;
    Vec2 dragStartContent_;
    bool dragMoved_ = false;
};

}  // namespace platform
