#pragma once
// The backend boundary: what a backend (headless, desktop) gives the engine. Game code never sees a backend;
// the program's main() picks one through a factory and hands it to the Engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Screen.h"

namespace platform {

class Engine;
class Renderer;

// A focus move asked for by a key or the gamepad.
enum class Navigate : uint8_t { None, Left, Right, Up, Down, Next, Previous };

// The keys and gamepad controls the game knows, by meaning of the physical control. Each backend
// maps its own events to these; ApplyKeyDown turns one into the frame's input the same way for all.
enum class Key : uint8_t {
    Left, Right, Up, Down,  // arrow keys: move the focus (left and right also steer)
    A, D,                   // steer only
    Tab, ShiftTab,          // the next / previous button
    Return, Space,          // press the focused button
    P, Pause,               // pause or resume a run
    Escape,                 // back
    PadLeft, PadRight, PadUp, PadDown,  // D-pad (or the stick pushed over): focus; left and right steer
    PadA, PadB, PadStart,               // press, back, pause
};

// An editing key for the text field being typed into (ignored while none is). The backend sends these beside
// the game's meaning of the same key; while a field has the keyboard the engine drops the game's meaning.
enum class EditKey : uint8_t {
    Left, Right, Home, End,  // move the caret (with shift: extend the selection)
    Backspace, Delete,       // remove the selection, or the code point before / after the caret
    SelectAll, Copy, Cut, Paste,
    Submit,                  // Return
};

// One piece of text input, in the order it came.
struct TextEvent {
    enum class Kind : uint8_t {
        Text,     // committed text (typed, or the IME's result): `text`, UTF-8 as the system gave it
        Compose,  // the IME's composition so far (`text`, empty when it ended), caret at `cursor` code points
        Edit,     // an editing key: `key`, `shift`
    };
    Kind kind = Kind::Text;
    EditKey key = EditKey::Left;
    bool shift = false;
    int cursor = 0;
    std::string text;
};

// What the backend saw since the previous frame.
struct FrameInput {
    bool touching = false;       // the finger (left mouse button) is down now
    Vec2 touchViewport;          // where it is, viewport 0..1 from the bottom-left, y up
    bool backPressed = false;    // the back key (Escape) went down since the last frame
    bool closeRequested = false; // the window was closed: the engine quits with exit code 0
    std::optional<bool> focused; // set when focus changed
    std::optional<bool> paused;  // set when the application was suspended or resumed
    Navigate navigate = Navigate::None;  // a focus move went down since the last frame
    bool activatePressed = false;  // Return, Space or the pad's A went down: press the focused button
    bool pausePressed = false;     // P, Pause or the pad's Start went down
    float steer = 0;               // -1 (left) .. 1 (right): held steering keys or the pad's stick
    bool pointerInside = false;    // the mouse is over the window (with or without a button held)
    Vec2 pointerViewport;          // where, viewport 0..1 from the bottom-left, y up
    std::vector<TextEvent> text;   // text typed and editing keys, in order (empty on most frames)
};

// A control that went down this frame, as the frame's input sees it (the back key included).
void ApplyKeyDown(Key key, FrameInput& input);
// Steering from held controls: -1, 0 or 1 (both held: 0).
float SteerFromHeld(bool leftHeld, bool rightHeld);

class Backend {
public:
    virtual ~Backend() = default;

    // The engine that drives this backend (nullptr when it goes away).
    virtual void Attach(Engine* engine) { (void)engine; }
    // Begins a frame: fills `input` and returns the real seconds since the previous frame began (headless:
    // the simulated frame length). The desktop backend paces to the target frame rate here.
    virtual double BeginFrame(FrameInput& input) = 0;
    virtual ScreenInfo screen() const = 0;
    // nullptr: nothing is drawn and the draw walk is skipped.
    virtual Renderer* renderer() { return nullptr; }
    // After the draw phase: show the frame.
    virtual void Present() {}
    virtual void SetTargetFrameRate(int framesPerSecond) { (void)framesPerSecond; }
    // A short rumble of an attached game controller that has one (strength 0..1); nothing otherwise.
    virtual void Rumble(float strength, int milliseconds) {
        (void)strength;
        (void)milliseconds;
    }
    // A text field took the keyboard (active) or gave it back: the system's text input (and its IME) runs
    // only in between, so keys typed elsewhere never compose. `caretLayout` is where the caret is (layout
    // units), for the IME's candidate window.
    virtual void SetTextInput(bool active, Rect caretLayout) {
        (void)active;
        (void)caretLayout;
    }
};

// A per-frame service (audio streaming, the HTTP client's polling): polled in the input phase, after the
// touch and back key are latched, in the order the services were added (Engine::AddFrameService).
class FrameService {
public:
    virtual ~FrameService() = default;
    virtual void PollFrame() = 0;
};

// The desktop backend (SDL2), built in src/platform/desktop/ into sv_desktop: only programs linked with it may
// call this.
// Where the window is on the desktop and how large (screen coordinates).
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct DesktopOptions {
    int windowWidth = 576;    // pixels
    int windowHeight = 1024;  // pixels
    // As large as the display's usable area allows at 9:16, never taller than it (windowWidth and
    // windowHeight are then ignored).
    bool fitDisplay = false;
    // The place the window had last time: used when it still lies on a display.
    std::optional<WindowPlace> place;
    // Told the window's place when the backend closes (to remember it).
    std::function<void(const WindowPlace&)> onClose;
    // A picture for the window's icon (an SVG or PNG file); empty: none.
    std::string iconFile;
    bool fullscreen = false;
    std::string screenshotFile;   // non-empty: write a PNG of frame screenshotAtFrame, then quit
    int64_t screenshotAtFrame = -1;
};
std::unique_ptr<Backend> CreateDesktopBackend(const DesktopOptions& options);
// Throws std::runtime_error with a message for the player when no window can be opened.
// An error box over the desktop (fatal errors, so a player who started the game without a terminal sees why).
void ShowDesktopMessageBox(const std::string& title, const std::string& text);

}  // namespace platform
