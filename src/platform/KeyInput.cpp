// The meaning of each key and gamepad control, shared by every backend.
#include "platform/Backend.h"

namespace platform {

// Fields are only set here and never cleared, so several keys in one frame add up. The exception
// is navigate, where the last direction wins: Left then Up leaves Up.
void ApplyKeyDown(Key key, FrameInput& input) {
    switch (key) {
        case Key::Left:
        case Key::PadLeft: input.navigate = Navigate::Left; break;
        case Key::Right:
        case Key::PadRight: input.navigate = Navigate::Right; break;
        case Key::Up:
        case Key::PadUp: input.navigate = Navigate::Up; break;
        case Key::Down:
        case Key::PadDown: input.navigate = Navigate::Down; break;
        case Key::Tab: input.navigate = Navigate::Next; break;
        case Key::ShiftTab: input.navigate = Navigate::Previous; break;
        case Key::Return:
        case Key::Space:
        case Key::PadA: input.activatePressed = true; break;
        case Key::P:
        case Key::Pause:
        case Key::PadStart: input.pausePressed = true; break;
        case Key::Escape:
        case Key::PadB: input.backPressed = true; break;
        // Going down, these two leave the frame's input untouched.
        case Key::A:
        case Key::D: break;
    }
}

// Right alone gives 1 - 0 = 1, left alone 0 - 1 = -1, and both or neither give 0.
float SteerFromHeld(bool leftHeld, bool rightHeld) { return (rightHeld ? 1.0f : 0.0f) - (leftHeld ? 1.0f : 0.0f); }

}  // namespace platform
