#include "platform/desktop/DesktopRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/Widgets.h"

namespace platform::desktop {
namespace {
constexpr float kPi = 3.14159265358979f;
// Text textures not drawn for this many frames are dropped (a label that changes every frame leaves its
// old texts behind).
constexpr int64_t kTextKeepFrames = 120;

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

DesktopRenderer::DesktopRenderer(SDL_Renderer* renderer) : renderer_(renderer), sprites_(renderer) {
    vertices_.reserve(512);
}

DesktopRenderer::~DesktopRenderer() {
    for (auto& [key, text] : texts_)
        if (text.texture) SDL_DestroyTexture(text.texture);
}

void DesktopRenderer::BeginScreen(const ScreenInfo& screen) {
    pixelsPerUnit_ = static_cast<float>(screen.width) / 1024.0f;
    layoutHeight_ = 1024.0f * static_cast<float>(screen.height) / static_cast<float>(std::max(screen.width, 1));
}

SDL_FPoint DesktopRenderer::ToPixels(Vec2 p) const {
    return {(p.x + 512.0f) * pixelsPerUnit_, (layoutHeight_ * 0.5f - p.y) * pixelsPerUnit_};
}

SDL_Point DesktopRenderer::PixelSize(const Affine2D& world, Vec2 localSize) const {
    const Vec2 scale = world.Scale();
    return {static_cast<int>(std::ceil(std::fabs(localSize.x * scale.x) * pixelsPerUnit_)),
            static_cast<int>(std::ceil(std::fabs(localSize.y * scale.y) * pixelsPerUnit_))};
}

SDL_Color DesktopRenderer::ColourOf(const DrawItem& item) const {
    const Color& c = item.widget->colour;
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(item.alpha)};
}

void DesktopRenderer::Quad(SDL_Texture* texture, const Affine2D& world, Rect local, Rect uv, SDL_Color colour) {
    if (local.Empty() || colour.a == 0) return;
    const Vec2 corners[4] = {{local.x, local.y + local.height},
                             {local.x + local.width, local.y + local.height},
                             {local.x + local.width, local.y},
                             {local.x, local.y}};
    // Texture v runs downward, layout y upward.
    const SDL_FPoint uvs[4] = {{uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height},
                               {uv.x, uv.y + uv.height}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {ToPixels(world.Apply(corners[i])), colour, uvs[i]};
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
}

void DesktopRenderer::DrawSprite(const Sprite& sprite, const DrawItem& item) {
    if (sprite.spriteName.empty()) return;
    const Rect local = sprite.LocalRect();
    const SDL_Point px = PixelSize(item.world, sprite.size);
    key_ = "sprites/";
    key_ += sprite.spriteName;
    SDL_Texture* texture = sprites_.Get(key_, px.x, px.y, sprite.greyscale);
    if (!texture) return;
    const SDL_Color colour = ColourOf(item);
    const float amount = std::clamp(sprite.fillAmount, 0.0f, 1.0f);
    switch (sprite.fill) {
    case FillKind::None:
        Quad(texture, item.world, local, {0, 0, 1, 1}, colour);
        break;
    case FillKind::Horizontal: {
        Rect part = local;
        part.width *= amount;
        Rect uv{0, 0, amount, 1};
        if (sprite.fillInvert) {
            part.x = local.x + local.width - part.width;
            uv.x = 1 - amount;
        }
        Quad(texture, item.world, part, uv, colour);
        break;
    }
    case FillKind::Vertical: {
        Rect part = local;
        part.height *= amount;
        Rect uv{0, 1 - amount, 1, amount};
        if (sprite.fillInvert) {
            part.y = local.y + local.height - part.height;
            uv.y = 0;
        }
        Quad(texture, item.world, part, uv, colour);
        break;
    }
    case FillKind::Radial360: {
        if (amount <= 0) return;
        // A fan from the centre, clockwise from the top (anticlockwise when inverted).
        const int segments = std::max(3, static_cast<int>(std::ceil(amount * 48)));
        const Vec2 centre = local.Centre();
        const float rx = local.width * 0.5f, ry = local.height * 0.5f;
        vertices_.clear();
        auto vertexAt = [&](Vec2 p) {
            const float u = (p.x - local.x) / local.width, vv = 1 - (p.y - local.y) / local.height;
            vertices_.push_back({ToPixels(item.world.Apply(p)), colour, {u, vv}});
        };
        for (int i = 0; i < segments; ++i) {
            const float a0 = amount * 2 * kPi * i / segments, a1 = amount * 2 * kPi * (i + 1) / segments;
            const float dir = sprite.fillInvert ? -1.0f : 1.0f;
            // Points on the rectangle's edge (a square clock, like a cooldown sweep), not on an ellipse.
            auto edge = [&](float a) {
                const float sx = std::sin(a) * dir, cy = std::cos(a);
                const float k = 1.0f / std::max(std::fabs(sx), std::fabs(cy));
                return Vec2{centre.x + sx * k * rx, centre.y + cy * k * ry};
            };
            vertexAt(centre);
            vertexAt(edge(a0));
            vertexAt(edge(a1));
        }
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
        break;
    }
    }
}

void DesktopRenderer::DrawTexture(const Texture& texture, const DrawItem& item) {
    if (texture.textureName.empty()) return;
    const Rect local = texture.LocalRect();
    const float tilesX = std::max(texture.tiling.x, 0.01f), tilesY = std::max(texture.tiling.y, 0.01f);
    const Vec2 tileSize{local.width / tilesX, local.height / tilesY};
    const SDL_Point px = PixelSize(item.world, tileSize);
    SDL_Texture* sdl = sprites_.Get(texture.textureName, px.x, px.y, false);
    if (!sdl) return;
    const SDL_Color colour = ColourOf(item);
    // Tiles start at the lower-left corner moved by the offset; the ones cut by the edges get part of the picture.
    const float offX = texture.uvOffset.x - std::floor(texture.uvOffset.x);
    const float offY = texture.uvOffset.y - std::floor(texture.uvOffset.y);
    for (float ty = -offY; ty < tilesY; ty += 1) {
        const float y0 = std::max(ty, 0.0f), y1 = std::min(ty + 1, tilesY);
        if (y1 <= y0) continue;
        for (float tx = -offX; tx < tilesX; tx += 1) {
            const float x0 = std::max(tx, 0.0f), x1 = std::min(tx + 1, tilesX);
            if (x1 <= x0) continue;
            const Rect part{local.x + x0 * tileSize.x, local.y + y0 * tileSize.y, (x1 - x0) * tileSize.x,
                            (y1 - y0) * tileSize.y};
            const Rect uv{x0 - tx, 1 - (y1 - ty), x1 - x0, y1 - y0};
            Quad(sdl, item.world, part, uv, colour);
        }
    }
}

void DesktopRenderer::DrawLabel(const Label& label, const DrawItem& item) {
    if (label.text.empty()) return;
    const Vec2 scale = item.world.Scale();
    const float unitsToPx = pixelsPerUnit_ * std::fabs(scale.y);
    if (unitsToPx <= 0) return;
    TextStyle style;
    style.linePx = std::max(4, static_cast<int>(std::lround(label.fontSize * unitsToPx)));
    style.bold = label.bold;
    style.maxWidthPx = label.size.x > 0 ? static_cast<int>(label.size.x * pixelsPerUnit_ * std::fabs(scale.x)) : 0;
    style.align = label.align == TextAlign::Left ? 0 : label.align == TextAlign::Right ? 2 : 1;
    key_ = label.text;
    key_ += '|';
    key_ += std::to_string(style.linePx);
    key_ += '|';
    key_ += std::to_string(style.maxWidthPx);
    key_ += style.bold ? "|b" : "|r";
    key_ += static_cast<char>('0' + style.align);
    CachedText& cached = texts_[key_];
    if (!cached.texture && cached.lastUsedFrame == 0) {
        if (SDL_Surface* surface = text_.Render(label.text, style)) {
            cached.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            cached.width = surface->w;
            cached.height = surface->h;
            SDL_FreeSurface(surface);
            if (cached.texture) SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
        }
    }
    cached.lastUsedFrame = frame_;
    if (!cached.texture) return;
    const float w = cached.width / (pixelsPerUnit_ * std::fabs(scale.x));
    const float h = cached.height / unitsToPx;
    const Rect box = label.LocalRect();
    float x = box.x + (box.width - w) * 0.5f;
    if (label.size.x > 0 && label.align == TextAlign::Left) x = box.x;
    if (label.size.x > 0 && label.align == TextAlign::Right) x = box.x + box.width - w;
    const float y = box.y + (box.height - h) * 0.5f;
    Quad(cached.texture, item.world, {x, y, w, h}, {0, 0, 1, 1}, ColourOf(item));
}

void DesktopRenderer::DrawParticles(const ParticleBurst& burst, const DrawItem& item) {
    if (!burst.IsPlaying() || burst.spriteName.empty()) return;
    const SDL_Point px = PixelSize(item.world, {burst.particleSize, burst.particleSize});
    key_ = "sprites/";
    key_ += burst.spriteName;
    SDL_Texture* texture = sprites_.Get(key_, px.x, px.y, false);
    if (!texture) return;
    SDL_Color colour = ColourOf(item);
    const uint8_t baseAlpha = colour.a;
    for (int i = 0; i < burst.count; ++i) {
        const ParticleBurst::Particle p = burst.ParticleAt(i);
        colour.a = static_cast<uint8_t>(baseAlpha * std::clamp(p.alpha, 0.0f, 1.0f));
        const float half = p.size * 0.5f;
        Quad(texture, item.world, {p.offset.x - half, p.offset.y - half, p.size, p.size}, {0, 0, 1, 1}, colour);
    }
}

void DesktopRenderer::Draw(std::span<const DrawItem> items, const ScreenInfo& screen) {
    ++frame_;
    BeginScreen(screen);
    for (const DrawItem& item : items) {
        switch (item.widget->kind()) {
        case WidgetKind::Sprite: DrawSprite(static_cast<const Sprite&>(*item.widget), item); break;
        case WidgetKind::Texture: DrawTexture(static_cast<const Texture&>(*item.widget), item); break;
        case WidgetKind::Label: DrawLabel(static_cast<const Label&>(*item.widget), item); break;
        case WidgetKind::ParticleBurst: DrawParticles(static_cast<const ParticleBurst&>(*item.widget), item); break;
        }
    }
    if (frame_ % 60 == 0) EvictUnusedTexts();
}

void DesktopRenderer::EvictUnusedTexts() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsedFrame > kTextKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::desktop
