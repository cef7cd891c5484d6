#pragma once
// Draws the engine's draw list with an SDL renderer: sprites and textures from cached SVG rasterisations,
// labels from cached text textures, fills (incl. radial) and particles as textured triangles.
#include <SDL.h>

#include <memory>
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
}  // namespace platform

namespace platform::desktop {

class DesktopRenderer final : public Renderer {
public:
    explicit DesktopRenderer(SDL_Renderer* renderer);
    ~DesktopRenderer() override;

    void Draw(std::span<const DrawItem> items, const ScreenInfo& screen) override;

    TextRenderer& text() { return text_; }
    size_t cachedTextCount() const { return texts_.size(); }
    size_t cachedSpriteCount() const { return sprites_.size(); }

private:
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int64_t lastUsedFrame = 0;
    };

    // Pixels of the current viewport per layout unit, and the layout height.
    void BeginScreen(const ScreenInfo& screen);
    SDL_FPoint ToPixels(Vec2 layout) const;
    // A textured quad: `local` in the widget's space, `uv` the part of the texture it shows.
    void Quad(SDL_Texture* texture, const Affine2D& world, Rect local, Rect uv, SDL_Color colour);
    void DrawSprite(const Sprite& sprite, const DrawItem& item);
    void DrawTexture(const Texture& texture, const DrawItem& item);
    void DrawLabel(const Label& label, const DrawItem& item);
    void DrawParticles(const ParticleBurst& burst, const DrawItem& item);
    SDL_Color ColourOf(const DrawItem& item) const;
    // The pixel size of a local rectangle under a transform.
    SDL_Point PixelSize(const Affine2D& world, Vec2 localSize) const;
    void EvictUnusedTexts();

    SDL_Renderer* renderer_;
    SpriteCache sprites_;
    TextRenderer text_;
    std::unordered_map<std::string, CachedText> texts_;
    std::string key_;
    std::vector<SDL_Vertex> vertices_;
    float pixelsPerUnit_ = 1;
    float layoutHeight_ = 1024;
    int64_t frame_ = 0;
};

}  // namespace platform::desktop
