/*
 * Gathers scripted input in one pending FrameInput and hands it to the engine a frame at a time.
 * The control methods mostly just write to that pending state or to the held-key flags; BeginFrame
 * copies it out, works out the steering and clears the events meant for a single frame. Advance
 * and PressButton run the frames themselves, so they need an attached engine and do nothing
 * without one.
 */
#include "platform/headless/HeadlessBackend.h"

#include <chrono>
#include <thread>

#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Widgets.h"

namespace platform {
namespace {
// A steady clock, so setting the system time cannot stall or rush the pacing. Its origin is
// arbitrary: only differences between two readings mean anything.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(options) {}
HeadlessBackend::~HeadlessBackend() = default;

// The step returned is the fixed frameSeconds even when frames are paced to the wall clock, so a
// late frame does not change the simulation.
double HeadlessBackend::BeginFrame(FrameInput& input) {
    if (options_.realtime) {
        if (!started_) {
            started_ = true;
            wallStart_ = WallSeconds();
        }
        // Due times count from the first frame, not the previous one, so sleep errors do not add
        // up: at 1/60 s a frame, the one that finds frames_ at 60 is due 1 s after the start. A
        // late frame skips the sleep, which lets the run catch up.
        const double due = wallStart_ + static_cast<double>(frames_) * options_.frameSeconds;
        const double wait = due - WallSeconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    ++frames_;
    input = pending_;
    const float keys = SteerFromHeld(leftHeld_, rightHeld_);
    // Held keys win over the stick, which counts only when they give no steering.
    input.steer = keys != 0 ? keys : stick_;
    // One-shot events last one frame; the touch and held keys stay as they were left.
    pending_.backPressed = false;
    pending_.navigate = Navigate::None;
    pending_.activatePressed = false;
    pending_.pausePressed = false;
    pending_.closeRequested = false;
    // An empty value means no change this frame, which differs from a change to false.
    pending_.focused.reset();
    pending_.paused.reset();
    pending_.text.clear();
    return options_.frameSeconds;
}

void HeadlessBackend::SetTextInput(bool active, Rect caretLayout) {
    // Counts only the switch from off to on; repeated calls while active just move the caret.
    if (active && !textInputActive_) ++textInputStarts_;
    textInputActive_ = active;
    if (active) textInputCaret_ = caretLayout;
}

// Text events queue in call order, so several sent between two frames all arrive together in the
// next one.
void HeadlessBackend::TypeText(std::string_view text) {
    TextEvent e;
    e.kind = TextEvent::Kind::Text;
    e.text = text;
    pending_.text.push_back(std::move(e));
}

void HeadlessBackend::Compose(std::string_view text, int cursor) {
    TextEvent e;
    e.kind = TextEvent::Kind::Compose;
    e.text = text;
    e.cursor = cursor;
    pending_.text.push_back(std::move(e));
}

void HeadlessBackend::PressEditKey(EditKey key, bool shift) {
    TextEvent e;
    e.kind = TextEvent::Kind::Edit;
    e.key = key;
    e.shift = shift;
    pending_.text.push_back(std::move(e));
}

void HeadlessBackend::HoldTouchViewport(Vec2 viewport) {
    pending_.touching = true;
    pending_.touchViewport = viewport;
}

void HeadlessBackend::HoldTouch(Vec2 layout) {
    // The layout size follows this backend's screen, engine or not.
    const float w = options_.screen.width > 0 ? static_cast<float>(options_.screen.width) : 1.0f;
    // The layout's width is fixed and its height follows the screen's shape: 1080 × 1920 pixels
    // give a height of 16/9 of the width.
    const Vec2 size{Screen::kLayoutWidth, Screen::kLayoutWidth / w * static_cast<float>(options_.screen.height)};
    // Layout coordinates start at the screen's centre and viewport ones at a corner, hence the
    // half: layout (0, 0) becomes viewport (0.5, 0.5).
    HoldTouchViewport({layout.x / size.x + 0.5f, layout.y / size.y + 0.5f});
}

void HeadlessBackend::ReleaseTouch() { pending_.touching = false; }
void HeadlessBackend::PressBackKey() { pending_.backPressed = true; }
void HeadlessBackend::PressKey(Key key) {
    ApplyKeyDown(key, pending_);
    // As on the desktop, the keys that also edit text send their editing key beside their game meaning.
    if (key == Key::Left) PressEditKey(EditKey::Left);
    if (key == Key::Right) PressEditKey(EditKey::Right);
    if (key == Key::Return) PressEditKey(EditKey::Submit);
}
void HeadlessBackend::HoldKey(Key key) {
    // The three left controls share one flag, as the right ones do, so releasing one of them
    // releases the direction.
    if (key == Key::Left || key == Key::A || key == Key::PadLeft) leftHeld_ = true;
    if (key == Key::Right || key == Key::D || key == Key::PadRight) rightHeld_ = true;
}
void HeadlessBackend::ReleaseKey(Key key) {
    if (key == Key::Left || key == Key::A || key == Key::PadLeft) leftHeld_ = false;
    if (key == Key::Right || key == Key::D || key == Key::PadRight) rightHeld_ = false;
}
void HeadlessBackend::SetStick(float x) { stick_ = x; }
void HeadlessBackend::MovePointer(Vec2 viewport) {
    pending_.pointerInside = true;
    pending_.pointerViewport = viewport;
}
void HeadlessBackend::PointerLeaves() { pending_.pointerInside = false; }
void HeadlessBackend::SetFocus(bool focused) { pending_.focused = focused; }
void HeadlessBackend::SetPaused(bool paused) { pending_.paused = paused; }
void HeadlessBackend::RequestClose() { pending_.closeRequested = true; }
// Not queued with the input: screen() reports the new size at once.
void HeadlessBackend::SetScreen(const ScreenInfo& screen) { options_.screen = screen; }
// The pointer is only borrowed and never deleted here, so the renderer must outlive its use.
void HeadlessBackend::SetRenderer(Renderer* renderer) { renderer_ = renderer; }

void HeadlessBackend::Advance(int frames) {
    if (!engine_) return;
    for (int i = 0; i < frames; ++i) engine_->RunFrame();
}

bool HeadlessBackend::PressButton(std::string_view nameOrPath) {
    if (!engine_) return false;
    Button* button = nullptr;
    // The object found may carry no button, which leaves this null and starts the search below.
    if (GameObject* o = Scene::Find(nameOrPath)) button = o->GetComponent<Button>();
    if (!button) {
        // Another object of that name may come first in the tree: take the first one that is a button.
        for (Component* c : Scene::AllComponents()) {
            auto* b = dynamic_cast<Button*>(c);
            if (b && b->isActiveAndEnabled() && !b->gameObject().isDestroying() && b->gameObject().name() == nameOrPath) {
                button = b;
                break;
            }
        }
    }
    if (!button || !button->isActiveAndEnabled()) return false;
    // The click may destroy the button while the frames run, so it is looked up again through a
    // weak reference afterwards.
    const WeakRef<Button> ref = button->WeakAs<Button>();
    const int before = button->clickCount();
    const Vec2 centre = button->gameObject().TransformPoint(button->EffectiveHitArea().Centre());
    if (pending_.touching) {
        // A finger already down must come up first, or this press would be a drag.
        ReleaseTouch();
        engine_->RunFrame();
    }
    // The touch has to be seen down in one frame and up in the next, so each half gets a RunFrame
    // of its own.
    HoldTouchViewport(Screen::LayoutToViewport(centre));
    engine_->RunFrame();
    ReleaseTouch();
    engine_->RunFrame();
    const Button* after = ref.Get();
    // Comparing counts shows whether this press reached the button: 3 before and 4 after is a
    // click, while 3 and 3 means it went elsewhere.
    return after && after->clickCount() > before;
}

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const HeadlessOptions& options) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace platform
