// The desktop drawing of widgets, read back pixel by pixel from SDL's software renderer: where a sprite
// lands under position, pivot, rotation and mirroring, its alpha and fills, clipping by scroll views, and
// how often text is rasterised.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "common/TempResources.h"
#include "desktop/AllocationCounter.h"
#include "platform/Engine.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/desktop/DesktopRenderer.h"
#include "platform/headless/HeadlessBackend.h"

using namespace platform;

namespace {

constexpr int kPx = 256;  // the test screen: 256 × 256 pixels, so 4 layout units a pixel

struct Rgb {
    int r, g, b;
};

class DesktopRendererTest : public ::testing::Test {
protected:
    DesktopRendererTest() {
        // A picture with four differently coloured quadrants: where each lands tells the transform.
        resources.Write("sprites/quads.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
               "<rect x='0' y='0' width='50' height='50' fill='#ff0000'/>"
               "<rect x='50' y='0' width='50' height='50' fill='#00ff00'/>"
               "<rect x='0' y='50' width='50' height='50' fill='#0000ff'/>"
               "<rect x='50' y='50' width='50' height='50' fill='#ffffff'/></svg>");
        surface = SDL_CreateRGBSurfaceWithFormat(0, kPx, kPx, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        draw = std::make_unique<desktop::DesktopRenderer>(sdl);
    }
    ~DesktopRendererTest() override {
        draw.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }

    // A 400-unit (100-pixel) sprite of the quadrants at the screen's centre.
    Sprite& AddSprite(GameObject* parent = nullptr) {
        GameObject& o = Scene::CreateObject("quads", parent);
        Sprite& s = o.AddComponent<Sprite>();
        s.spriteName = "quads";
        s.size = {400, 400};
        return s;
    }

    void Frame() {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        BuildDrawList(items);
        ScreenInfo screen;
        screen.width = kPx;
        screen.height = kPx;
        draw->Draw(items, screen);
        SDL_RenderFlush(sdl);
    }

    // The colour at a point given in layout units.
    Rgb At(float x, float y) const {
        const int px = static_cast<int>((x + 512) / 4), py = static_cast<int>((512 - y) / 4);
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + py * surface->pitch);
        const uint32_t p = row[px];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // Names the colour at a point: R, G, B, W (the quadrants), K (nothing drawn) or ? (a blend).
    char Name(float x, float y) const {
        const Rgb c = At(x, y);
        auto on = [](int v) { return v > 200; };
        auto off = [](int v) { return v < 40; };
        if (on(c.r) && on(c.g) && on(c.b)) return 'W';
        if (on(c.r) && off(c.g) && off(c.b)) return 'R';
        if (off(c.r) && on(c.g) && off(c.b)) return 'G';
        if (off(c.r) && off(c.g) && on(c.b)) return 'B';
        if (off(c.r) && off(c.g) && off(c.b)) return 'K';
        return '?';
    }
    int Inked() const {
        int n = 0;
        for (float y = -510; y < 510; y += 4)
            for (float x = -510; x < 510; x += 4) n += Name(x, y) != 'K';
        return n;
    }
    // Top-left, top-right, bottom-left, bottom-right quadrants around a centre, 100 units out.
    std::string Quadrants(Vec2 c = {}) const {
        return {Name(c.x - 100, c.y + 100), Name(c.x + 100, c.y + 100), Name(c.x - 100, c.y - 100),
                Name(c.x + 100, c.y - 100)};
    }

    ScopedResources resources;  // the resource root while the test runs
    HeadlessBackend headless;
    Engine engine{headless};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<desktop::DesktopRenderer> draw;
    std::vector<DrawItem> items;
};

TEST_F(DesktopRendererTest, TransformsPlaceTheQuadrants) {
    struct Case {
        const char* name;
        Vec2 position;
        float rotation;
        Vec2 scale;
        Vec2 pivot;
        Vec2 probe;  // the centre of the drawn picture
        const char* quadrants;
    };
    const Case cases[] = {
        {"upright", {0, 0}, 0, {1, 1}, {0.5f, 0.5f}, {0, 0}, "RGBW"},
        {"moved", {-200, 160}, 0, {1, 1}, {0.5f, 0.5f}, {-200, 160}, "RGBW"},
        {"pivot at the lower-left corner", {0, 0}, 0, {1, 1}, {0, 0}, {200, 200}, "RGBW"},
        {"mirrored across", {0, 0}, 0, {-1, 1}, {0.5f, 0.5f}, {0, 0}, "GRWB"},
        {"mirrored upside down", {0, 0}, 0, {1, -1}, {0.5f, 0.5f}, {0, 0}, "BWRG"},
        {"a quarter turn anticlockwise", {0, 0}, 90, {1, 1}, {0.5f, 0.5f}, {0, 0}, "GWRB"},
        {"half a turn", {0, 0}, 180, {1, 1}, {0.5f, 0.5f}, {0, 0}, "WBGR"},
        {"twice the size", {0, 0}, 0, {2, 2}, {0.5f, 0.5f}, {0, 0}, "RGBW"},
    };
    Sprite& s = AddSprite();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.gameObject().SetLocalPosition(c.position);
        s.gameObject().SetLocalRotation(c.rotation);
        s.gameObject().SetLocalScale(c.scale);
        s.pivot = c.pivot;
        Frame();
        EXPECT_EQ(c.quadrants, Quadrants(c.probe));
        // Nothing outside the picture.
        const float reach = 200 * std::max(std::fabs(c.scale.x), 1.0f) + 40;
        EXPECT_EQ('K', Name(c.probe.x - reach, c.probe.y));
        EXPECT_EQ('K', Name(c.probe.x, c.probe.y - reach));
    }
}

TEST_F(DesktopRendererTest, AlphaColourAndPanelsTint) {
    Sprite& s = AddSprite();
    s.alpha = 0.5f;
    Frame();
    EXPECT_NEAR(128, At(-100, 100).r, 6);  // half of red over black
    s.alpha = 1;
    s.colour = {1, 0, 0, 1};  // white tinted red
    Frame();
    EXPECT_EQ('R', Name(100, -100));
    EXPECT_EQ('K', Name(100, 100));  // green × red is black
    s.colour = {};
    GameObject& panel = Scene::CreateObject("panel");
    panel.AddComponent<Panel>().alpha = 0;
    s.gameObject().SetParent(&panel);
    Frame();
    EXPECT_EQ("KKKK", Quadrants());
}

// A plain white picture is drawn as a rectangle of its tint, upright or not, and looks as the picture would.
TEST_F(DesktopRendererTest, APlainWhitePictureTintsLikeThePictureUprightOrTurned) {
    resources.Write("sprites/white.svg",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' fill='#fff'/></svg>");
    AddSprite();
    GameObject& layer = Scene::CreateObject("dim");
    Sprite& dim = layer.AddComponent<Sprite>();
    dim.spriteName = "white";
    dim.size = {200, 200};  // over the centre only: the quadrants' corners stay as they are
    dim.colour = {0, 0, 0, 1};
    dim.alpha = 0.5f;
    const struct {
        const char* name;
        float rotation;
    } cases[] = {{"upright", 0}, {"turned", 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer.SetLocalRotation(c.rotation);
        Frame();
        EXPECT_NEAR(At(-50, 50).r, 128, 6) << "red under half black";
        EXPECT_NEAR(At(50, -50).g, 128, 6) << "white under half black";
        EXPECT_NEAR(At(50, -50).b, 128, 6);
        EXPECT_EQ(Name(-150, 150), 'R') << "outside the layer";
    }
    dim.colour = {1, 0, 0, 1};
    dim.alpha = 1;
    layer.SetLocalRotation(0);
    Frame();
    EXPECT_EQ(Name(50, 50), 'R') << "a full tint covers what is under it";
    EXPECT_EQ(Name(150, 150), 'G');
}

TEST_F(DesktopRendererTest, FillsShowTheirPart) {
    struct Case {
        FillKind fill;
        float amount;
        bool invert;
        const char* quadrants;
    };
    const Case cases[] = {
        {FillKind::Horizontal, 0.5f, false, "RKBK"}, {FillKind::Horizontal, 0.5f, true, "KGKW"},
        {FillKind::Vertical, 0.5f, false, "KKBW"},   {FillKind::Vertical, 0.5f, true, "RGKK"},
        {FillKind::Radial360, 0.25f, false, "KGKK"}, {FillKind::Radial360, 0.25f, true, "RKKK"},
        {FillKind::Radial360, 0.75f, false, "KGBW"}, {FillKind::Radial360, 1.0f, false, "RGBW"},
        {FillKind::Radial360, 0.0f, false, "KKKK"},
    };
    Sprite& s = AddSprite();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.fill) << " " << c.amount << (c.invert ? " inverted" : ""));
        s.fill = c.fill;
        s.fillAmount = c.amount;
        s.fillInvert = c.invert;
        Frame();
        EXPECT_EQ(c.quadrants, Quadrants());
    }
}

TEST_F(DesktopRendererTest, ScrollViewsClipTheirItems) {
    GameObject& view = Scene::CreateObject("view");
    view.AddComponent<ScrollView>().size = {160, 1000};  // a window over the middle column
    GameObject& content = Scene::CreateObject("content", &view);
    Sprite& s = AddSprite(&content);
    Frame();
    // The quadrants' inner halves show; their outer parts are cut away.
    EXPECT_EQ('R', Name(-50, 100));
    EXPECT_EQ('W', Name(50, -100));
    EXPECT_EQ("KKKK", Quadrants());
    // Widgets after the scroll view are not clipped.
    s.gameObject().SetParent(nullptr);
    Frame();
    EXPECT_EQ("RGBW", Quadrants());
}

TEST_F(DesktopRendererTest, TextIsRasterisedOnceAtRestAndRarelyWhileScaling) {
    GameObject& o = Scene::CreateObject("label");
    Label& label = o.AddComponent<Label>();
    label.text = "Stage 12";
    label.fontSize = 96;
    label.size = {800, 120};
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(1, draw->textRenders());
    EXPECT_GT(Inked(), 200);
    // A pop-in: the scale grows a little every frame.
    for (int i = 0; i <= 30; ++i) {
        o.SetLocalScale({0.5f + i / 60.0f, 0.5f + i / 60.0f});
        Frame();
    }
    EXPECT_LE(draw->textRenders(), 1 + 10);
    const int64_t afterTween = draw->textRenders();
    // At rest again at a new size: once more, exactly, then reused.
    o.SetLocalScale({1.2f, 1.2f});
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(afterTween + 2, draw->textRenders());
    label.text = "Stage 13";
    Frame();
    EXPECT_EQ(afterTween + 3, draw->textRenders());
}

// The same Chinese text takes the traditional face when the game's language asks for it.
TEST_F(DesktopRendererTest, ChineseTextFollowsTheTraditionalPreference) {
    Label& label = Scene::CreateObject("label").AddComponent<Label>();
    label.text = "\xE9\xAA\xA8";  // a character whose strokes differ between the two faces
    label.fontSize = 400;
    label.size = {800, 480};
    auto pixels = [&] {
        Frame();
        const auto* first = static_cast<const uint8_t*>(surface->pixels);
        return std::vector<uint8_t>(first, first + surface->pitch * surface->h);
    };
    PreferTraditionalChinese(false);
    const std::vector<uint8_t> simplified = pixels();
    PreferTraditionalChinese(true);
    const std::vector<uint8_t> traditional = pixels();
    PreferTraditionalChinese(false);
    EXPECT_GT(Inked(), 200);
    EXPECT_NE(simplified, traditional);
    EXPECT_EQ(pixels(), simplified) << "back to the simplified face";
}

TEST_F(DesktopRendererTest, SteadyFramesAllocateNothing) {
    // Every kind of widget at once, moving as a run's would.
    for (int i = 0; i < 40; ++i) {
        Sprite& s = AddSprite();
        s.size = {60, 60};
        s.gameObject().SetLocalRotation(i % 3 == 0 ? 30.0f : 0.0f);
        if (i % 5 == 0) s.fill = FillKind::Radial360, s.fillAmount = 0.6f;
    }
    GameObject& label = Scene::CreateObject("label");
    Label& text = label.AddComponent<Label>();
    text.text = "12,345";
    text.size = {400, 80};
    GameObject& ground = Scene::CreateObject("ground");
    Texture& tiles = ground.AddComponent<Texture>();
    tiles.textureName = "sprites/quads";
    tiles.size = {1024, 1024};
    tiles.tiling = {3, 3};
    GameObject& burstObject = Scene::CreateObject("burst");
    ParticleBurst& burst = burstObject.AddComponent<ParticleBurst>();
    burst.spriteName = "quads";
    burst.lifetimeSeconds = 100;
    burst.Play();
    auto step = [&](int frame) {
        for (GameObject* o : {&label, &ground}) o->SetLocalPosition({static_cast<float>(frame % 7), 0});
        tiles.uvOffset = {0, frame * 0.01f};
        engine.RunFrame();  // game time moves the particles
        Frame();
    };
    for (int frame = 0; frame < 10; ++frame) step(frame);
    svtest::allocations = 0;
    svtest::countAllocations = true;
    for (int frame = 10; frame < 30; ++frame) step(frame);
    const long duringFrames = svtest::allocations.exchange(0);
    const std::string proof(100, 'x');  // the counter does see an allocation
    svtest::countAllocations = false;
    EXPECT_EQ(0, duringFrames);
    EXPECT_EQ(1, svtest::allocations.load());
}

}  // namespace

namespace {

TEST(SpriteCache, LargePicturesAreMadeAsideAndTheLastSizeStandsIn) {
    const ScopedResources resources;
    resources.Write("BG/sea.svg",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30' fill='#0060c0'/></svg>");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        desktop::SpriteCache cache(sdl, 100 * 100);
        // Small: made at once.
        EXPECT_NE(nullptr, cache.Get("BG/sea", 50, 50, false, true).texture);
        // Large: not waited for; ready after the worker is done and the cache is pumped.
        const desktop::CachedPicture& first = cache.Get("BG/sea", 400, 300, false, true);
        EXPECT_TRUE(first.pending);
        EXPECT_EQ(nullptr, first.texture);
        cache.Finish();
        const desktop::CachedPicture& ready = cache.Get("BG/sea", 400, 300, false, true);
        ASSERT_NE(nullptr, ready.texture);
        EXPECT_EQ(400, ready.width);
        EXPECT_TRUE(ready.opaque);
        // Another large size: the ready one stands in until it is made (and pumped).
        const desktop::CachedPicture& resized = cache.Get("BG/sea", 480, 360, false, true);
        EXPECT_EQ(ready.texture, resized.texture);
        EXPECT_EQ(400, resized.width);
        cache.Finish();
        EXPECT_EQ(480, cache.Get("BG/sea", 480, 360, false, true).width);
        // A missing picture is no texture, never a wait.
        EXPECT_EQ(nullptr, cache.Get("BG/none", 400, 300, false, true).texture);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

}  // namespace
