#pragma once
// One tracked touch (the finger, or the mouse's left button on the desktop) and the back key (Escape).
// Read during a frame; values are latched when the frame begins.
#include "platform/Math.h"

namespace platform {

class Button;

class Input {
public:
    // The touch went down this frame.
    static bool TouchDown();
    // The touch is down (true on the frame it went down, false on the frame it was released).
    static bool TouchHeld();
    // The touch was released this frame.
    static bool TouchUp();
    // Where the touch is (or was last): viewport 0..1, (0,0) the bottom-left corner of the screen, y up.
    static Vec2 TouchViewport();
    // The same point in layout units (origin the screen centre, y up).
    static Vec2 TouchLayout();
    // The back key went down this frame.
    static bool BackKeyDown();
    // P, Pause or the gamepad's Start went down this frame.
    static bool PauseKeyDown();
    // -1 (left) .. 1 (right): the steering keys held (Left/Right, A/D, the D-pad) or the gamepad's stick.
    static float SteerAxis();
    // The mouse over the window, held or not (pointer-follow steering); false on a touch screen.
    static bool PointerInside();
    static Vec2 PointerViewport();
    // The button the keys and the gamepad press (Return, Space, A) and move (arrows, Tab, D-pad):
    // a button a touch at its centre would reach, starting on the screen's main action.
    static Button* FocusedButton();
    // The focus ring is shown: the keys or the gamepad were used since the last touch.
    static bool FocusVisible();
    // A short rumble of an attached game controller with rumble (strength 0..1); headless: nothing.
    static void Rumble(float strength, int milliseconds);

    // A finger of the program's own (the autopilot) that replaces the backend's touch from the next frame
    // on, on every backend, so it presses buttons and steers exactly as a player's finger would.
    static void SetSimulatedTouch(bool held, Vec2 viewport);
    // Gives the touch back to the backend.
    static void ClearSimulatedTouch();
    // The program's own back key (the autopilot's): it goes down in the next frame, as the backend's would.
    static void PressSimulatedBackKey();

    // Only one touch is ever tracked; kept so start-up can say so.
    static void SetMultiTouchEnabled(bool enabled);
    static bool multiTouchEnabled();
};

}  // namespace platform
