#pragma once
// The headless backend: no window, no sound, nothing drawn; frames as fast as the CPU allows with simulated
// clocks (each frame is exactly frameSeconds of real time), so the same seed and inputs give the same run.
// Tests and the program's main() use it; game code never includes this header.
//
//   platform::HeadlessBackend headless;
//   platform::Engine engine(headless);
//   ... build the scene ...
//   headless.Advance(10);
//   EXPECT_TRUE(headless.PressButton("Play"));
#include <memory>
#include <string>
#include <string_view>

#include "platform/Backend.h"

namespace platform {

struct HeadlessOptions {
    ScreenInfo screen;                 // 1080 × 1920 pixels, no safe-area inset
    double frameSeconds = 1.0 / 60.0;  // simulated real time per frame
    bool realtime = false;             // pace frames to the wall clock (the clocks stay simulated)
};

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(HeadlessOptions options = {});
    ~HeadlessBackend() override;

    void Attach(Engine* engine) override { engine_ = engine; }
    double BeginFrame(FrameInput& input) override;
    ScreenInfo screen() const override { return options_.screen; }
    Renderer* renderer() override { return renderer_; }
    void SetTextInput(bool active, Rect caretLayout) override;

    // Test controls; each takes effect from the next frame.
    void HoldTouch(Vec2 layout);             // finger down (or moved) at a layout point
    void HoldTouchViewport(Vec2 viewport);   // the same in viewport coordinates
    void ReleaseTouch();
    void PressBackKey();                     // the back key goes down in the next frame only
    void PressKey(Key key);                  // a key or pad control goes down (and up) in the next frame
                                             // (Left, Right and Return also edit, as on the desktop)
    void HoldKey(Key key);                   // held from the next frame until ReleaseKey: steering
    void ReleaseKey(Key key);
    void SetStick(float x);                  // the gamepad's stick across, -1..1 (0: centred)
    void MovePointer(Vec2 viewport);         // the mouse over the window, no button held
    void PointerLeaves();
    void SetFocus(bool focused);
    void SetPaused(bool paused);
    void RequestClose();
    void SetScreen(const ScreenInfo& screen); // a resize; anchors are re-applied
    void SetRenderer(Renderer* renderer);     // e.g. a recording renderer in a test; nullptr for none
    // Text input, as the system's keyboard and IME would send it (bytes as given: tests send broken ones).
    void TypeText(std::string_view text);             // committed text
    void Compose(std::string_view text, int cursor);  // the IME's composition so far (empty: it ended)
    void PressEditKey(EditKey key, bool shift = false);

    // What the engine asked for: the system's text input on (a field has the keyboard), how often it was
    // switched on, and the caret's rectangle last given (layout units).
    bool textInputActive() const { return textInputActive_; }
    int textInputStarts() const { return textInputStarts_; }
    Rect textInputCaret() const { return textInputCaret_; }

    // Runs frames on the attached engine.
    void Advance(int frames = 1);
    // Presses the named button as a finger would: touch down at the centre of its hit area for one frame,
    // then up in the next (two frames run). The button is the first active one whose object has that name
    // or path. Returns whether its click handler ran (false when there is no such button, or something else
    // was on top of it).
    bool PressButton(std::string_view nameOrPath);

private:
    HeadlessOptions options_;
    Engine* engine_ = nullptr;
    Renderer* renderer_ = nullptr;
    FrameInput pending_;
    bool leftHeld_ = false, rightHeld_ = false;
    float stick_ = 0;
    bool textInputActive_ = false;
    int textInputStarts_ = 0;
    Rect textInputCaret_;
    bool started_ = false;
    double wallStart_ = 0;
    long long frames_ = 0;
};

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const HeadlessOptions& options = {});

}  // namespace platform
