#pragma once
// The touch and the back key as latched for this frame, and where the touch goes: the topmost button (or
// touch-blocking widget) under the finger is pressed and clicked, a scroll view under it is dragged.
// Internal to src/platform/: game code reads Input and gets Button clicks.
#include "platform/Backend.h"
#include "platform/Component.h"
#include "platform/Math.h"

#include <vector>

namespace platform {

class Button;
class ScrollView;
class SceneRegistry;
class TextField;

class InputRouter {
public:
    // The backend told when a text field takes or gives back the keyboard.
    void AttachBackend(Backend* backend) { backend_ = backend; }
    // Puts the simulated finger (when set) and a simulated back key in place of the backend's.
    void ApplySimulated(FrameInput& input);
    // Turns each paste key into the clipboard's text, before the frame's input is recorded, so a replay
    // types what was pasted (the clipboard is read only while a field has the keyboard).
    void ResolvePaste(FrameInput& input) const;
    static constexpr size_t kMaxPasteBytes = 64 * 1024;
    // Latches the frame's touch and back key.
    void Latch(const FrameInput& input);
    // Presses, drags and clicks against the scene, when the touch went down, came up or drags a view.
    void Route(const SceneRegistry& scene);

    bool touchDown() const { return touchDown_; }
    bool touchHeld() const { return touchHeld_; }
    bool touchUp() const { return touchUp_; }
    Vec2 touchViewport() const { return touchViewport_; }
    bool backDown() const { return backDown_; }
    bool pauseDown() const { return pauseDown_; }
    float steer() const { return steer_; }
    bool pointerInside() const { return pointerInside_; }
    Vec2 pointerViewport() const { return pointerViewport_; }
    Button* focused() const { return focused_.Get(); }
    // The ring is shown once a key or the gamepad moved or used the focus, until the next touch.
    bool focusVisible() const { return focusVisible_ && focused_.Get(); }
    // The text field that has the keyboard (nullptr: none); its Button is the focused one.
    TextField* editing() const { return editing_.Get(); }
    void StartEditing(TextField& field);
    void StopEditing();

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
    // The focus: kept on a button a touch at its centre would reach; otherwise the default one (a
    // button marked as the screen's main action, else the first reachable); moved and pressed by keys.
    void RouteFocus(const SceneRegistry& scene);
    bool Reachable(const SceneRegistry& scene, Button& button) const;
    void CollectReachable(const SceneRegistry& scene);
    void Move(Navigate direction);
    void Activate();
    // While a field has the keyboard the keys' game meanings (pause, steering, press, left / right) are
    // dropped (the back key gives the keyboard back instead, in Route).
    void KeepKeysForField();
    // The editing follows the keyboard focus when that moved this frame.
    void FollowFocus(Button* before, Navigate moved);
    void DeliverText(bool typedOnly);
    void TellBackend(bool active);

    void RouteTouch(const SceneRegistry& scene);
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
    bool pauseDown_ = false;
    float steer_ = 0;
    bool pointerInside_ = false;
    Vec2 pointerViewport_;
    Navigate navigate_ = Navigate::None;
    bool activate_ = false;
    WeakRef<Button> focused_;
    bool focusVisible_ = false;
    std::vector<Button*> reachable_;  // scratch: the buttons the focus may go to, in tree order
    std::vector<Button*> mains_;      // scratch: the screens' main actions on show
    WeakRef<Button> lastMain_;        // the main action in reach at the last frame

    Backend* backend_ = nullptr;
    WeakRef<TextField> editing_;
    bool textInputOn_ = false;      // what the backend was last told
    Rect caret_;                    // and where the caret was then (layout units)
    std::vector<TextEvent> text_;   // this frame's text input, latched (its memory kept)

    WeakRef<Button> pressedButton_;
    // A drag on a scroll view: the view, where the finger and the strip were when it went down.
    WeakRef<ScrollView> dragView_;
    Vec2 dragStartTouch_;
    Vec2 dragStartContent_;
    bool dragMoved_ = false;
};

}  // namespace platform
