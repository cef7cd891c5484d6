#pragma once
// Draws the engine's draw list with an SDL renderer: sprites and textures from cached SVG rasterisations,
// labels from cached text textures, fills (incl. radial) and particles.
//
// Upright, unmirrored quads (nearly everything) go through SDL_RenderCopyF, which every SDL renderer does
// fastest; rotated or mirrored quads and the radial fill are textured triangles. A widget at rest is
// rasterised at its exact pixel size and drawn pixel for pixel; one whose size changes from frame to frame
// (a scale tween) uses a few stepped sizes drawn scaled, so animating never rasterises every frame.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Renderer.h"
#include "platform/desktop/SpriteCache.h"
#include "platform/desktop/TextRenderer.h"

namespace platform {
class Label;
class Sprite;
class Texture;
class ParticleBurst;
class TextField;
class Widget;
}  // namespace platform

namespace platform::desktop {

// One SDL draw call as made, for replaying the same frame with plain SDL calls (the frame benchmark).
struct DrawCall {
    const std::string* source = nullptr;  // how the texture was made (see CachedPicture::source, TextSource)
    SDL_Rect src{};                       // texels; w == 0: the whole texture
    SDL_FRect dst{};                      // pixels of the viewport
    double angle = 0;                     // degrees clockwise on screen, about the centre of dst
    int flip = 0;                         // SDL_RendererFlip
    SDL_Color colour{255, 255, 255, 255};
    bool blend = true;                    // false: an opaque copy
    SDL_Rect clip{};                      // w == 0: none
    bool fill = false;                    // a rectangle of `colour` over dst, no texture
    int firstVertex = 0;                  // > 0 vertices: drawn as triangles from `vertices`
    int vertexCount = 0;
};

class DesktopRenderer final : public Renderer {
public:
    explicit DesktopRenderer(SDL_Renderer* renderer);
    ~DesktopRenderer() override;
    DesktopRenderer(const DesktopRenderer&) = delete;
    DesktopRenderer& operator=(const DesktopRenderer&) = delete;

    void Draw(std::span<const DrawItem> items, const ScreenInfo& screen) override;

    SpriteCache& sprites() { return sprites_; }
    // Widgets of the last frame left out because their picture was still being made.
    int waitingPictures() const { return waiting_; }
    // The text renderer the labels are drawn with (text fields measure with it too).
    TextRenderer& text() { return text_; }
    // Text rasterisations made so far (a label that keeps its text makes one).
    int64_t textRenders() const { return textRenders_; }

    // While set, every draw call of Draw is appended here (and vertices to `vertices`).
    void SetRecorder(std::vector<DrawCall>* calls, std::vector<SDL_Vertex>* vertices) {
        record_ = calls;
        recordVertices_ = vertices;
    }

private:
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int64_t lastUsedFrame = 0;
        bool tried = false;
        std::string source;  // "text <linePx> <maxW> <maxH> <bold> <align> <traditional> <text>"
    };
    struct SizeMemo {
        int width = 0;
        int height = 0;
        int64_t frame = -1;
        int still = 0;  // frames in a row at this size
    };

    void BeginScreen(const ScreenInfo& screen);
    SDL_FPoint ToPixels(Vec2 layout) const;
    // A textured quad: `local` in the widget's space, `uv` the part of the texture it shows (0..1, v down).
    void Quad(SDL_Texture* texture, const std::string* source, int texW, int texH, const Affine2D& world, Rect local,
              Rect uv, SDL_Color colour, bool opaque = false);
    void Triangles(SDL_Texture* texture, const std::string* source, const SDL_Vertex* v, int count);
    // A plain rectangle of `colour` where an upright quad would land; false when the transform is not upright.
    bool FillQuad(const Affine2D& world, Rect local, SDL_Color colour);
    void DrawSprite(const Sprite& sprite, const DrawItem& item);
    void DrawTexture(const Texture& texture, const DrawItem& item);
    void DrawLabel(const Label& label, const DrawItem& item);
    void DrawParticles(const ParticleBurst& burst, const DrawItem& item);
    void DrawTextField(const TextField& field, const DrawItem& item);
    // The cached texture of a text in a style, made on first use.
    CachedText& TextTexture(const std::string& text, const TextStyle& style);
    void ApplyClip(const Rect& clip);
    bool Outside(const SDL_FRect& pixels) const;
    SDL_Color ColourOf(const DrawItem& item) const;
    // The pixel size of a local rectangle under a transform.
    SDL_Point PixelSize(const Affine2D& world, Vec2 localSize) const;
    // True when the widget is new or has kept this size for a few frames: draw it exactly.
    bool AtRest(const Widget* widget, int width, int height);
    void Evict();

    SDL_Renderer* renderer_;
    SpriteCache sprites_;
    TextRenderer text_;
    std::unordered_map<std::string, CachedText> texts_;
    std::unordered_map<const Widget*, SizeMemo> sizes_;
    std::string key_;
    std::vector<SDL_Vertex> vertices_;
    float pixelsPerUnit_ = 1;
    float layoutHeight_ = 1024;
    int viewportW_ = 1;
    int viewportH_ = 1;
    SDL_Rect clip_{};  // the clip rectangle set now (w == 0: none)
    int64_t frame_ = 0;
    int64_t textRenders_ = 0;
    int waiting_ = 0;
    std::vector<DrawCall>* record_ = nullptr;
    std::vector<SDL_Vertex>* recordVertices_ = nullptr;
};

// The line height a label is rasterised at while its size keeps changing: steps about 8% apart.
int TextStep(int px);

}  // namespace platform::desktop
