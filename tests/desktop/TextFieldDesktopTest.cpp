// Text fields on the desktop: drawn by the desktop renderer (the caret blinks, the selection shows, a long
// text stays in its box, idle frames allocate nothing), and typed into in a real window under Xvfb through
// SDL's own text events, with the system's text input on only while a field has the keyboard.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "desktop/AllocationCounter.h"
#include "desktop/Xvfb.h"
#include "platform/Backend.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/TextField.h"
#include "platform/Time.h"
#include "platform/Utf8.h"
#include "platform/desktop/DesktopRenderer.h"
#include "platform/desktop/TextRenderer.h"
#include "platform/headless/HeadlessBackend.h"

using namespace platform;

namespace {

constexpr int kPx = 256;  // the test screen: 256 × 256 pixels, so 4 layout units a pixel

class TextFieldDrawing : public ::testing::Test {
protected:
    TextFieldDrawing() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kPx, kPx, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        draw = std::make_unique<desktop::DesktopRenderer>(sdl);
        GameObject& o = Scene::CreateObject("Field");
        field = &o.AddComponent<TextField>();
        field->size = {800, 120};
        field->fontSize = 80;
        field->colour = {1, 1, 1, 1};
        field->selectionColour = {0, 0, 1, 1};
        field->caretColour = {1, 0, 0, 1};
    }
    ~TextFieldDrawing() override {
        draw.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }

    void Frame() {
        headless.Advance(1);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        BuildDrawList(items);
        ScreenInfo screen;
        screen.width = kPx;
        screen.height = kPx;
        draw->Draw(items, screen);
        SDL_RenderFlush(sdl);
    }
    uint32_t Pixel(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch)[x] &
               0xFFFFFF;
    }
    // Pixels of a colour inside the field's box (layout x -400..400, y -60..60).
    int Count(uint32_t rgb) const {
        int n = 0;
        for (int y = 128 - 15; y < 128 + 15; ++y)
            for (int x = 0; x < kPx; ++x) n += Pixel(x, y) == rgb;
        return n;
    }
    int Lit() const {
        int n = 0;
        for (int y = 0; y < kPx; ++y)
            for (int x = 0; x < kPx; ++x) n += Pixel(x, y) != 0;
        return n;
    }
    std::vector<uint32_t> Snapshot() const {
        std::vector<uint32_t> all;
        for (int y = 0; y < kPx; ++y)
            for (int x = 0; x < kPx; ++x) all.push_back(Pixel(x, y));
        return all;
    }

    HeadlessBackend headless;
    Engine engine{headless};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<desktop::DesktopRenderer> draw;
    std::vector<DrawItem> items;
    TextField* field = nullptr;
};

TEST_F(TextFieldDrawing, TheCaretBlinksAndTheSelectionShowsBehindTheText) {
    field->SetText("Wé한");
    Frame();
    const int textOnly = Lit();
    EXPECT_GT(textOnly, 50);
    EXPECT_EQ(0, Count(0xFF0000));  // no caret without the keyboard
    field->Focus();
    Frame();
    const int caretOn = Count(0xFF0000);
    EXPECT_GT(caretOn, 10);
    const std::vector<uint32_t> shown = Snapshot();
    // Half a blink later the caret is off, then back.
    headless.Advance(static_cast<int>(TextField::kBlinkSeconds * 60) + 1);
    Frame();
    EXPECT_EQ(0, Count(0xFF0000));
    EXPECT_NE(shown, Snapshot());
    headless.Advance(static_cast<int>(TextField::kBlinkSeconds * 60));
    Frame();
    EXPECT_EQ(caretOn, Count(0xFF0000));

    EXPECT_EQ(0, Count(0x0000FF));
    field->Select(0, 2);
    Frame();
    const int selected = Count(0x0000FF);
    // Two of three characters' width behind the text, full line height.
    EXPECT_GT(selected, 100);
    field->SelectAll();
    Frame();
    EXPECT_GT(Count(0x0000FF), selected);
}

TEST_F(TextFieldDrawing, APasswordDrawsBulletsAndTheTextStaysInsideItsBox) {
    field->masked = true;
    field->SetText("iiii");
    Frame();
    const int bullets = Lit();
    field->masked = false;
    field->SetText("iiii");
    Frame();
    EXPECT_NE(bullets, Lit());
    // Far longer than the box: nothing is drawn outside it.
    field->SetText(std::string(200, 'W'));
    field->Focus();
    Frame();
    for (int y = 0; y < kPx; ++y) {
        if (y >= 128 - 16 && y < 128 + 16) continue;
        for (int x = 0; x < kPx; ++x) ASSERT_EQ(0u, Pixel(x, y)) << x << "," << y;
    }
    EXPECT_GT(Count(0xFF0000), 0);  // the caret at the end is in view
}

TEST_F(TextFieldDrawing, TheRendererMeasuresWhatItDraws) {
    // The caret after each code point stands where the drawn text ends.
    desktop::TextRenderer text;
    std::vector<int> px;
    text.Boundaries("aé한😀", 20, false, px);
    ASSERT_EQ(5u, px.size());
    for (size_t i = 1; i < px.size(); ++i) EXPECT_GE(px[i], px[i - 1]);
    EXPECT_GT(px[1], 0);
    desktop::TextStyle style;
    style.linePx = 20;
    EXPECT_EQ(text.Measure("aé한😀", style).x, px.back());
}

TEST_F(TextFieldDrawing, AnIdleFieldAllocatesNothingWhileItsCaretBlinks) {
    field->SetText("name_한");
    field->Focus();
    field->Select(1, 3);
    for (int i = 0; i < 5; ++i) Frame();
    svtest::allocations = 0;
    svtest::countAllocations = true;
    for (int i = 0; i < 90; ++i) Frame();  // more than a blink
    const long during = svtest::allocations.exchange(0);
    svtest::countAllocations = false;
    EXPECT_EQ(0, during);
}

// ---- A real window ----

void Push(SDL_Event e) { SDL_PushEvent(&e); }
void TextInput(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    Push(e);
}
void Editing(const char* utf8, int start) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    e.edit.start = start;
    Push(e);
}
void KeyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    Push(e);
    e.type = SDL_KEYUP;
    Push(e);
}
void Click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    Push(e);
}

class PauseWatch : public Component {
public:
    int pauses = 0;
    int backs = 0;
    void Update() override {
        pauses += Input::PauseKeyDown();
        backs += Input::BackKeyDown();
    }
};

TEST(TextFieldWindow, TypedTextEditsAndPastesThroughSdlEventsAndTheShotShowsIt) {
    XvfbDisplay display(290);
    if (!display.installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    TempDir dir;
    const std::string shot = (dir.path() / "field.png").string();
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    constexpr int kShotFrame = 40;
    {
        DesktopOptions options;  // 576 × 1024 pixels: 0.5625 pixels a layout unit
        options.screenshotFile = shot;
        options.screenshotAtFrame = kShotFrame;
        std::unique_ptr<Backend> backend = CreateDesktopBackend(options);
        Engine engine(*backend);
        GameObject& o = Scene::CreateObject("Name");
        o.SetLocalPosition({0, 256});  // pixel row 512 - 256 * 0.5625 = 368
        TextField& name = o.AddComponent<TextField>();
        name.size = {800, 100};
        name.fontSize = 64;
        name.colour = {1, 1, 1, 1};
        name.selectionColour = {0, 0, 1, 1};
        name.caretColour = {1, 0, 0, 1};
        name.maxLength = 8;
        PauseWatch& watch = Scene::CreateObject("Watch").AddComponent<PauseWatch>();
        int submits = 0;
        name.onSubmit = [&](TextField&) { ++submits; };
        engine.RunFrame();
        // SDL's text input starts on with the window: the backend switches it off until a field wants it.
        EXPECT_FALSE(SDL_IsTextInputActive());

        // A click's press and release come in one frame: the finger is shown down for that frame and
        // lifted in the next.
        const auto click = [&](int x, int y) {
            Click(x, y);
            engine.RunFrame();
            engine.RunFrame();
        };
        click(288, 368);
        ASSERT_TRUE(name.focused());
        EXPECT_TRUE(SDL_IsTextInputActive());

        // P pauses and Escape goes back, but not while typing: the P comes in as text.
        TextInput("a\xC3\xA9\xED\x95\x9C");  // "aé한"
        KeyDown(SDLK_p);
        TextInput("p");
        TextInput("\xF0\x9F\x98\x80");  // 😀
        engine.RunFrame();
        EXPECT_EQ("aé한p😀", name.text());
        KeyDown(SDLK_BACKSPACE);
        KeyDown(SDLK_LEFT);
        KeyDown(SDLK_LEFT, KMOD_LSHIFT);
        engine.RunFrame();
        EXPECT_EQ("aé한p", name.text());
        EXPECT_EQ(2u, name.caret());
        EXPECT_EQ(3u, name.anchor());
        // The IME composes; only its commit enters the text.
        Editing("\xE3\x85\x8E", 1);  // ㅎ
        engine.RunFrame();
        EXPECT_EQ("aé한p", name.text());
        EXPECT_EQ("aé\xE3\x85\x8E한p", name.drawnText());
        Editing("", 0);
        TextInput("\xEA\xB8\x80");  // 글 replaces the selected 한
        engine.RunFrame();
        EXPECT_EQ("aé글p", name.text());

        // Ctrl+A, Ctrl+C through the window system's clipboard; Ctrl+V pastes, cut to the room left.
        KeyDown(SDLK_a, KMOD_LCTRL);
        KeyDown(SDLK_c, KMOD_LCTRL);
        KeyDown(SDLK_END);
        engine.RunFrame();
        char* copied = SDL_GetClipboardText();
        EXPECT_STREQ("aé글p", copied);
        SDL_free(copied);
        SDL_SetClipboardText("\xF0\x9F\x98\x80xyz\nw");
        KeyDown(SDLK_v, KMOD_LCTRL);
        engine.RunFrame();
        EXPECT_EQ("aé글p😀xyz", name.text());
        KeyDown(SDLK_RETURN);
        engine.RunFrame();
        EXPECT_EQ(1, submits);

        // A click puts the caret at the boundary nearest to it, by the renderer's own measurements.
        desktop::TextRenderer text;
        std::vector<int> px;
        text.Boundaries(name.text(), static_cast<int>(64 * 0.5625f + 0.5f), false, px);
        const int left = 288 - static_cast<int>(400 * 0.5625f);
        click(left + (px[2] * 3 + px[3]) / 4, 368);  // nearer boundary 2
        EXPECT_EQ(2u, name.caret());
        click(left + (px[2] + px[3] * 3) / 4 + 1, 368);  // nearer boundary 3
        EXPECT_EQ(3u, name.caret());
        EXPECT_EQ(0, watch.pauses);

        // Escape takes the keyboard back (and stops the text input) before it means back.
        KeyDown(SDLK_ESCAPE);
        engine.RunFrame();
        EXPECT_FALSE(name.focused());
        EXPECT_FALSE(SDL_IsTextInputActive());
        EXPECT_EQ(0, watch.backs);
        KeyDown(SDLK_p);
        engine.RunFrame();
        EXPECT_EQ(1, watch.pauses);

        // For the shot: the keyboard back, the caret solid, the first four code points selected.
        click(288, 368);
        ASSERT_LT(Time::frameCount(), kShotFrame - 3);
        while (Time::frameCount() < kShotFrame - 3) engine.RunFrame();
        name.Select(0, 4);
        engine.Run(10);  // the backend closes the window after its shot
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(nullptr, loaded) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(nullptr, image);
    int selection = 0, caret = 0, ink = 0, outside = 0;
    for (int y = 0; y < image->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image->pixels) + y * image->pitch);
        for (int x = 0; x < image->w; ++x) {
            const uint32_t p = row[x] & 0xFFFFFF;
            const bool inField = y >= 368 - 29 && y <= 368 + 29 && x >= 63 && x <= 513;
            if (!inField) {
                outside += p != 0x121C30;  // the backdrop
                continue;
            }
            selection += p == 0x0000FF;
            caret += p == 0xFF0000;
            ink += (p >> 16) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
    }
    SDL_FreeSurface(image);
    EXPECT_GT(selection, 300);
    EXPECT_GT(ink, 100);
    EXPECT_GT(caret, 10);
    EXPECT_EQ(0, outside);
}

}  // namespace
