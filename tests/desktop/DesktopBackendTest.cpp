// The desktop backend's input, on SDL's offscreen video driver with events pushed as the window system
// would send them: where the finger lands, a click shorter than a frame, the back key, focus loss.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <memory>
#include <optional>

#include "platform/Backend.h"
#include "platform/Engine.h"

using namespace platform;

namespace {

class DesktopBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        DesktopOptions options;  // 576 × 1024: the virtual screen fits the window exactly
        backend = CreateDesktopBackend(options);
        engine = std::make_unique<Engine>(*backend);  // the clocks and frame rate the backend reads
        Frame();  // the window's own start-up events
    }
    void TearDown() override {
        engine.reset();
        backend.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }

    FrameInput Frame() {
        FrameInput input;
        backend->BeginFrame(input);
        return input;
    }
    static void Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    static void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static void Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    std::unique_ptr<Backend> backend;
    std::unique_ptr<Engine> engine;
};

TEST_F(DesktopBackendTest, TheFingerLandsWhereThePointerIs) {
    EXPECT_EQ(576, backend->screen().width);
    EXPECT_EQ(1024, backend->screen().height);
    struct Case {
        int x, y;
        Vec2 viewport;
    };
    // Window pixels, y down, to viewport 0..1, y up; beyond the window clamps to its edge.
    const Case cases[] = {{0, 0, {0, 1}}, {576, 1024, {1, 0}}, {288, 256, {0.5f, 0.75f}}, {-40, 2000, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Motion(c.x, c.y);
        const FrameInput input = Frame();
        EXPECT_NEAR(c.viewport.x, input.touchViewport.x, 1e-3);
        EXPECT_NEAR(c.viewport.y, input.touchViewport.y, 1e-3);
        EXPECT_FALSE(input.touching);
    }
}

TEST_F(DesktopBackendTest, HeldButtonIsTheFingerAndAQuickClickIsNotLost) {
    Button(SDL_MOUSEBUTTONDOWN, 100, 900);
    EXPECT_TRUE(Frame().touching);
    Motion(200, 800);
    FrameInput held = Frame();
    EXPECT_TRUE(held.touching);
    EXPECT_NEAR(200.0f / 576, held.touchViewport.x, 1e-3);
    Button(SDL_MOUSEBUTTONUP, 200, 800);
    EXPECT_FALSE(Frame().touching);

    // Down and up between two frames (a touchpad tap): down for one frame, then up.
    Button(SDL_MOUSEBUTTONDOWN, 288, 512);
    Button(SDL_MOUSEBUTTONUP, 288, 512);
    const FrameInput tap = Frame();
    EXPECT_TRUE(tap.touching);
    EXPECT_NEAR(0.5f, tap.touchViewport.y, 1e-3);
    EXPECT_FALSE(Frame().touching);
    EXPECT_FALSE(Frame().touching);
}

TEST_F(DesktopBackendTest, BackKeyAndFocus) {
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(Frame().backPressed);
    EXPECT_FALSE(Frame().backPressed);

    // Losing focus pauses and lifts a held finger; coming back resumes.
    Button(SDL_MOUSEBUTTONDOWN, 100, 100);
    EXPECT_TRUE(Frame().touching);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    const FrameInput lost = Frame();
    EXPECT_EQ(std::optional<bool>(true), lost.paused);
    EXPECT_EQ(std::optional<bool>(false), lost.focused);
    EXPECT_FALSE(lost.touching);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    const FrameInput back = Frame();
    EXPECT_EQ(std::optional<bool>(false), back.paused);
    EXPECT_FALSE(back.touching);
}

TEST_F(DesktopBackendTest, WindowsBeyondTheAspectRangeAreLetterboxed) {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(nullptr, window);
    struct Case {
        int width, height;
        int screenWidth, screenHeight;  // the virtual screen in pixels
    };
    const Case cases[] = {
        {1024, 1024, 768, 1024},  // square: as wide as 3:4 allows, bars left and right
        {600, 1800, 600, 1400},   // taller than 9:21: bars above and below
        {600, 1000, 600, 1000},   // in between: the whole window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        SDL_SetWindowSize(window, c.width, c.height);
        Frame();
        EXPECT_EQ(c.screenWidth, backend->screen().width);
        EXPECT_EQ(c.screenHeight, backend->screen().height);
        // The virtual screen's left edge, not the window's, is viewport 0; the bars clamp to the edge.
        const int left = (c.width - c.screenWidth) / 2;
        Motion(left, c.height / 2);
        EXPECT_NEAR(0.0f, Frame().touchViewport.x, 1e-3);
        Motion(left + c.screenWidth / 4, c.height / 2);
        EXPECT_NEAR(0.25f, Frame().touchViewport.x, 2e-3);
        Motion(0, 0);
        EXPECT_NEAR(1.0f, Frame().touchViewport.y, 1e-3);
    }
}

// Keys and game-controller events as the engine's input sees them: one meaning per control, held
// steering until the key comes up, the stick in proportion beyond its dead zone.
TEST_F(DesktopBackendTest, KeysAndControllerEventsBecomeFocusPressPauseAndSteering) {
    const auto key = [](Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        Navigate navigate;
        bool activate, pause, back;
    } cases[] = {
        {SDLK_RETURN, KMOD_NONE, Navigate::None, true, false, false},
        {SDLK_SPACE, KMOD_NONE, Navigate::None, true, false, false},
        {SDLK_p, KMOD_NONE, Navigate::None, false, true, false},
        {SDLK_PAUSE, KMOD_NONE, Navigate::None, false, true, false},
        {SDLK_ESCAPE, KMOD_NONE, Navigate::None, false, false, true},
        {SDLK_TAB, KMOD_NONE, Navigate::Next, false, false, false},
        {SDLK_TAB, KMOD_LSHIFT, Navigate::Previous, false, false, false},
        {SDLK_UP, KMOD_NONE, Navigate::Up, false, false, false},
        {SDLK_DOWN, KMOD_NONE, Navigate::Down, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        key(SDL_KEYDOWN, c.sym, c.mod);
        key(SDL_KEYUP, c.sym, c.mod);
        const FrameInput input = Frame();
        EXPECT_EQ(c.navigate, input.navigate);
        EXPECT_EQ(c.activate, input.activatePressed);
        EXPECT_EQ(c.pause, input.pausePressed);
        EXPECT_EQ(c.back, input.backPressed);
    }
    // Held steering keys, until they come up; both at once cancel out.
    key(SDL_KEYDOWN, SDLK_RIGHT);
    EXPECT_FLOAT_EQ(1.0f, Frame().steer);
    EXPECT_FLOAT_EQ(1.0f, Frame().steer) << "still held";
    key(SDL_KEYDOWN, SDLK_a);
    EXPECT_FLOAT_EQ(0.0f, Frame().steer);
    key(SDL_KEYUP, SDLK_RIGHT);
    EXPECT_FLOAT_EQ(-1.0f, Frame().steer);
    key(SDL_KEYUP, SDLK_a);
    EXPECT_FLOAT_EQ(0.0f, Frame().steer);

    // The controller: buttons and the stick.
    const auto pad = [](Uint8 button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        SDL_PushEvent(&e);
        e.type = SDL_CONTROLLERBUTTONUP;
        SDL_PushEvent(&e);
    };
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Frame().activatePressed);
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(Frame().backPressed);
    pad(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(Frame().pausePressed);
    const auto stick = [](Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        e.caxis.value = value;
        SDL_PushEvent(&e);
    };
    stick(4000);  // inside the dead zone
    EXPECT_FLOAT_EQ(0.0f, Frame().steer);
    stick(-32767);
    const FrameInput pushed = Frame();
    EXPECT_FLOAT_EQ(-1.0f, pushed.steer);
    EXPECT_EQ(Navigate::Left, pushed.navigate) << "pushed over, the stick moves the focus once";
    EXPECT_EQ(Navigate::None, Frame().navigate);
    stick(0);
    EXPECT_FLOAT_EQ(0.0f, Frame().steer);
}

// A window the player moved and sized comes back there; the place is handed over when it closes.
TEST(DesktopWindow, ARememberedPlaceIsUsedAndHandedBackOnClose) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::optional<WindowPlace> closed;
    {
        DesktopOptions options;
        options.fitDisplay = true;
        options.place = WindowPlace{20, 10, 396, 704};  // inside the offscreen display (1024 × 768)
        options.onClose = [&](const WindowPlace& p) { closed = p; };
        std::unique_ptr<Backend> backend = CreateDesktopBackend(options);
        SDL_Window* window = SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetWindowFromID(1);
        ASSERT_NE(nullptr, window);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(396, w);
        EXPECT_EQ(704, h);
    }
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(396, closed->width);
    EXPECT_EQ(704, closed->height);
    // Without a remembered place: as large as the 768-pixel-high display allows at 9:16.
    {
        DesktopOptions options;
        options.fitDisplay = true;
        options.onClose = [&](const WindowPlace& p) { closed = p; };
        std::unique_ptr<Backend> backend = CreateDesktopBackend(options);
    }
    EXPECT_EQ(768, closed->height);
    EXPECT_EQ(432, closed->width);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
}

}  // namespace
