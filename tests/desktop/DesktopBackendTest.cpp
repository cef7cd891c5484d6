// The desktop backend's input, on SDL's offscreen video driver with events pushed as the window system
// would send them: where the finger lands, a click shorter than a frame, the back key, focus loss.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <memory>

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

}  // namespace
