/*
 * Draws a list of widgets through SDL's 2D renderer, converting a layout 1024 units wide, with its
 * origin at the centre and y pointing up, to window pixels. Draw starts a frame, refreshes the
 * frame counter, scale and clip, then sends visible items to the drawing method for their kind.
 * Those methods take a cached texture, for pictures from sprites_ and for text from texts_, and
 * end in Quad, FillQuad or Triangles, which skip what lies outside the clip and note the call when
 * record_ is set. The frame counter is shared state: it tells AtRest whether a widget's size has
 * settled and Evict which texts and sizes have gone unused. The scale and clip_ must be set before
 * anything is converted or culled.
 */
#include "platform/desktop/DesktopRenderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/TextField.h"
#include "platform/Widgets.h"

namespace platform::desktop {
namespace {
constexpr float kPi = 3.14159265358979f;
// Text textures not drawn for this many frames are dropped (a label that changes every frame leaves its
// old texts behind).
constexpr int64_t kTextKeepFrames = 120;
// A transform whose off-diagonal terms are this small (relative) draws as an upright quad.
constexpr float kUpright = 1e-4f;

// Adding a half before the cast rounds to the nearest byte instead of cutting down: 0.5 becomes
// 128. The clamp comes first because a float outside the byte's range has no defined conversion.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

// Returns the first rung at or above px on a ladder that starts at 8 and grows by 2, then by about
// a twelfth of the rung once that is larger. The rungs near 36 are 34, 36, 39, 42, so 37 gives 39.
// A text that changes size smoothly thus needs few textures, and since the result is never below
// px, stepped text is scaled down, except for rounding.
int TextStep(int px) {
    px = std::max(px, 1);
    int step = 8;
    while (step < px) step += std::max(2, step / 12);
    return step;
}

DesktopRenderer::DesktopRenderer(SDL_Renderer* renderer) : renderer_(renderer), sprites_(renderer) {
    // Both buffers are cleared or overwritten on use and keep their capacity, so drawing seldom
    // allocates.
    vertices_.reserve(512);
    key_.reserve(256);
}

// The renderer is not destroyed here and must still exist at this point: SDL frees a renderer's
// textures together with it, so destroying them afterwards would touch freed memory.
DesktopRenderer::~DesktopRenderer() {
    for (auto& [key, text] : texts_)
        if (text.texture) SDL_DestroyTexture(text.texture);
}

void DesktopRenderer::BeginScreen(const ScreenInfo& screen) {
    // At least one pixel each way, because the width is a divisor below. A 1920 by 1080 window
    // gives 1.875 pixels per unit and a layout height of 576.
    viewportW_ = std::max(screen.width, 1);
    viewportH_ = std::max(screen.height, 1);
    pixelsPerUnit_ = static_cast<float>(viewportW_) / 1024.0f;
    layoutHeight_ = 1024.0f * static_cast<float>(viewportH_) / static_cast<float>(viewportW_);
}

// Moves the origin from the centre to the top-left corner and turns y downwards. At 1920 by 1080,
// (0, 0) lands on (960, 540).
SDL_FPoint DesktopRenderer::ToPixels(Vec2 p) const {
    return {(p.x + 512.0f) * pixelsPerUnit_, (layoutHeight_ * 0.5f - p.y) * pixelsPerUnit_};
}

// Takes the absolute scale, so a mirrored widget still has a positive size. The result can round
// to 0, and the callers then draw nothing.
SDL_Point DesktopRenderer::PixelSize(const Affine2D& world, Vec2 localSize) const {
    const Vec2 scale = world.Scale();
    return {static_cast<int>(std::lround(std::fabs(localSize.x * scale.x) * pixelsPerUnit_)),
            static_cast<int>(std::lround(std::fabs(localSize.y * scale.y) * pixelsPerUnit_))};
}

// The alpha comes from the item, not from the widget's own colour: the item's value already holds
// the widget's alpha combined with the inherited fading.
SDL_Color DesktopRenderer::ColourOf(const DrawItem& item) const {
    const Color& c = item.widget->colour;
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(item.alpha)};
}

// Tells whether a widget may be drawn at its exact size or should use a stepped one. Going from 40
// to 41 pixels sets the count to 0, and the third further frame at 41 makes it true. It expects
// one call for each frame the widget is drawn, since a skipped frame counts as being shown again.
// The pointer serves only as a key and is not dereferenced here, so an entry may outlive its
// widget.
bool DesktopRenderer::AtRest(const Widget* widget, int width, int height) {
    // A slow tween repeats a size for a frame or two: only a few frames of the same size count as rest.
    constexpr int kRestFrames = 3;
    SizeMemo& memo = sizes_[widget];
    if (memo.frame < frame_ - 1) memo.still = kRestFrames;  // new, or shown again: draw it exactly at once
    else if (memo.width == width && memo.height == height) memo.still = std::min(memo.still + 1, kRestFrames);
    else memo.still = 0;
    memo.width = width;
    memo.height = height;
    memo.frame = frame_;
    return memo.still >= kRestFrames;
}

// Takes a rectangle in layout units, where an empty one means no clip. With y pointing up, the top
// edge is y + height. Flooring the near edges and ceiling the far ones widens the clip to whole
// pixels, so partly covered edge pixels still show.
void DesktopRenderer::ApplyClip(const Rect& clip) {
    SDL_Rect want{};
    if (!clip.Empty()) {
        const SDL_FPoint topLeft = ToPixels({clip.x, clip.y + clip.height});
        const SDL_FPoint bottomRight = ToPixels({clip.x + clip.width, clip.y});
        want.x = static_cast<int>(std::floor(topLeft.x));
        want.y = static_cast<int>(std::floor(topLeft.y));
        want.w = std::max(0, static_cast<int>(std::ceil(bottomRight.x)) - want.x);
        want.h = std::max(0, static_cast<int>(std::ceil(bottomRight.y)) - want.y);
        // A window that shows nothing still clips (to one pixel off screen), never reads as "no clip".
        if (want.w == 0 || want.h == 0) want = {-2, -2, 1, 1};
    }
    // clip_ mirrors what SDL was last told, which saves a call when neighbouring items share a
    // clip. Code that changes SDL's clip directly must change clip_ with it, or this test would
    // skip a needed update.
    if (want.x == clip_.x && want.y == clip_.y && want.w == clip_.w && want.h == clip_.h) return;
    clip_ = want;
    SDL_RenderSetClipRect(renderer_, want.w > 0 ? &want : nullptr);
}

// Tests a pixel rectangle against the screen cut down by the current clip, so ApplyClip has to run
// first. A rectangle that only touches an edge counts as outside.
bool DesktopRenderer::Outside(const SDL_FRect& r) const {
    // Off the screen (a scrolling background's far tiles, objects leaving the field): not sent at all.
    float left = 0, top = 0, right = static_cast<float>(viewportW_), bottom = static_cast<float>(viewportH_);
    if (clip_.w > 0) {
        left = std::max(left, static_cast<float>(clip_.x));
        top = std::max(top, static_cast<float>(clip_.y));
        right = std::min(right, static_cast<float>(clip_.x + clip_.w));
        bottom = std::min(bottom, static_cast<float>(clip_.y + clip_.h));
    }
    return r.x >= right || r.y >= bottom || r.x + r.w <= left || r.y + r.h <= top;
}

// Tint and alpha are carried by the vertices, so the texture's own modulation is set to neutral.
// The count must be a multiple of three, as no index list is passed.
void DesktopRenderer::Triangles(SDL_Texture* texture, const std::string* source, const SDL_Vertex* v, int count) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, texture, v, count, nullptr, 0);
    if (record_) {
        DrawCall call;
        call.source = source;
        call.clip = clip_;
        // The call stores a start index and a count, which stay right when the vector grows and
        // moves. The vertices are copied because the caller's array is reused or goes out of
        // scope. recordVertices_ has to be set whenever record_ is.
        call.firstVertex = static_cast<int>(recordVertices_->size());
        call.vertexCount = count;
        recordVertices_->insert(recordVertices_->end(), v, v + count);
        record_->push_back(call);
    }
}

namespace {
// Mirrored transforms fail too, since both diagonal terms must be positive. The tolerance grows
// with the scale, so a large widget is judged like a small one.
bool Upright(const Affine2D& world) {
    const float size = std::fabs(world.a) + std::fabs(world.d);
    return world.a > 0 && world.d > 0 && std::fabs(world.b) <= kUpright * size && std::fabs(world.c) <= kUpright * size;
}
}  // namespace

// Returns false only when the transform is rotated or mirrored, which a plain rectangle cannot
// show, so the caller can fall back to a textured quad. True means dealt with, including when
// nothing was visible.
bool DesktopRenderer::FillQuad(const Affine2D& world, Rect local, SDL_Color colour) {
    if (!Upright(world)) return false;
    if (local.Empty() || colour.a == 0) return true;
    const SDL_FPoint topLeft = ToPixels(world.Apply({local.x, local.y + local.height}));
    const SDL_FRect dst{topLeft.x, topLeft.y, local.width * world.a * pixelsPerUnit_, local.height * world.d * pixelsPerUnit_};
    if (Outside(dst)) return true;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRectF(renderer_, &dst);
    if (record_) {
        DrawCall call;
        call.fill = true;
        call.dst = dst;
        call.colour = colour;
        call.clip = clip_;
        record_->push_back(call);
    }
    return true;
}

// Draws the uv part of a texture over the local rectangle. local has its origin at the lower left
// with y up, while uv starts at the picture's top left with v down. Upright quads take SDL's
// cheaper rectangle copy, the others become triangles.
void DesktopRenderer::Quad(SDL_Texture* texture, const std::string* source, int texW, int texH,
                           const Affine2D& world, Rect local, Rect uv, SDL_Color colour, bool opaque) {
    if (local.Empty() || colour.a == 0 || !texture) return;
    if (Upright(world)) {
        const SDL_FPoint topLeft = ToPixels(world.Apply({local.x, local.y + local.height}));
        SDL_FRect dst{topLeft.x, topLeft.y, local.width * world.a * pixelsPerUnit_, local.height * world.d * pixelsPerUnit_};
        // The copy takes its source in whole texels, so the uv edges are rounded. A part thinner
        // than half a texel, such as 0.003 of a 100-texel picture, rounds to 0 and is dropped
        // below.
        SDL_Rect src{static_cast<int>(std::lround(uv.x * texW)), static_cast<int>(std::lround(uv.y * texH)),
                     static_cast<int>(std::lround(uv.width * texW)), static_cast<int>(std::lround(uv.height * texH))};
        if (src.w <= 0 || src.h <= 0 || Outside(dst)) return;
        const bool whole = src.x == 0 && src.y == 0 && src.w == texW && src.h == texH;
        // Within half a pixel of the texture's own size: land on whole pixels and copy texel for texel.
        if (std::fabs(dst.w - src.w) < 0.5f && std::fabs(dst.h - src.h) < 0.5f) {
            dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(src.w), static_cast<float>(src.h)};
        }
        // Widgets share cached textures, so the tint left by an earlier quad has to be replaced
        // before each copy.
        SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
        SDL_SetTextureAlphaMod(texture, colour.a);
        // An opaque picture drawn at full alpha (a background) is a plain copy: blending it costs the most.
        const bool copy = opaque && colour.a == 255;
        if (copy) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopyF(renderer_, texture, whole ? nullptr : &src, &dst);
        // Blending is the resting state of a cached texture: the other upright copies don't set
        // it, so leaving it off would make a later faded draw of this picture solid.
        if (copy) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        if (record_) {
            DrawCall call;
            call.source = source;
            // A call for the whole picture leaves src at its default, matching the null source
            // rectangle given to SDL.
            if (!whole) call.src = src;
            call.dst = dst;
            call.colour = colour;
            call.blend = !copy;
            call.clip = clip_;
            record_->push_back(call);
        }
        return;
    }
    // Rotated or mirrored: two triangles carry the whole transform.
    const Vec2 corners[4] = {{local.x, local.y + local.height},
                             {local.x + local.width, local.y + local.height},
                             {local.x + local.width, local.y},
                             {local.x, local.y}};
    // Listed in the order of the corners above, clockwise from the top left, so the picture's top
    // row (v at uv.y) meets the upper edge of the rectangle.
    const SDL_FPoint uvs[4] = {{uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height},
                               {uv.x, uv.y + uv.height}};
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {ToPixels(world.Apply(corners[i])), colour, uvs[i]};
    // The box around the turned corners is what gets tested. It may be larger than the quad, so a
    // quad just off screen can still be sent, but a visible one is not dropped.
    float x0 = quad[0].position.x, x1 = x0, y0 = quad[0].position.y, y1 = y0;
    for (const SDL_Vertex& q : quad) {
        x0 = std::min(x0, q.position.x), x1 = std::max(x1, q.position.x);
        y0 = std::min(y0, q.position.y), y1 = std::max(y1, q.position.y);
    }
    if (Outside({x0, y0, x1 - x0, y1 - y0})) return;
    // The two triangles share the diagonal from the top-left to the bottom-right corner.
    const SDL_Vertex v[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
    Triangles(texture, source, v, 6);
}

// Asks the cache for a picture fitting the on-screen size, then draws the part that the fill kind
// and amount leave visible.
void DesktopRenderer::DrawSprite(const Sprite& sprite, const DrawItem& item) {
    if (sprite.spriteName.empty()) return;
    const Rect local = sprite.LocalRect();
    const SDL_Point px = PixelSize(item.world, sprite.size);
    if (px.x <= 0 || px.y <= 0) return;
    key_ = "sprites/";
    key_ += sprite.spriteName;
    const CachedPicture& pic = sprites_.Get(key_, px.x, px.y, sprite.greyscale, AtRest(&sprite, px.x, px.y));
    if (!pic.texture) {
        // Without a texture the sprite is skipped for this frame, and what is still pending adds
        // to the frame's waiting count.
        waiting_ += pic.pending;
        return;
    }
    const SDL_Color colour = ColourOf(item);
    const float amount = std::clamp(sprite.fillAmount, 0.0f, 1.0f);
    switch (sprite.fill) {
    case FillKind::None:
        // A plain white picture (dimming and flash layers, often the whole screen) is its tint: a filled
        // rectangle costs a fraction of a scaled, tinted, blended copy in software.
        if (pic.plainWhite && FillQuad(item.world, local, colour)) break;
        // Also reached by a plain white picture when FillQuad refuses a rotated or mirrored
        // transform.
        Quad(pic.texture, &pic.source, pic.width, pic.height, item.world, local, {0, 0, 1, 1}, colour, pic.opaque);
        break;
    // The rectangle and uv shrink together, so the picture is cropped, not squeezed. At 0.25, a
    // sprite 200 wide shows its left 50 units with u from 0 to 0.25. Inverted, it shows the right
    // 50 with u from 0.75 to 1.
    case FillKind::Horizontal: {
        Rect part = local;
        part.width *= amount;
        Rect uv{0, 0, amount, 1};
        if (sprite.fillInvert) {
            part.x = local.x + local.width - part.width;
            uv.x = 1 - amount;
        }
        Quad(pic.texture, &pic.source, pic.width, pic.height, item.world, part, uv, colour);
        break;
    }
    // The fill rises from the bottom. Since v runs down while y runs up, the lowest quarter of the
    // rectangle takes v from 0.75 to 1. Inverted, the top part stays, with v from 0.
    case FillKind::Vertical: {
        Rect part = local;
        part.height *= amount;
        Rect uv{0, 1 - amount, 1, amount};
        if (sprite.fillInvert) {
            part.y = local.y + local.height - part.height;
            uv.y = 0;
        }
        Quad(pic.texture, &pic.source, pic.width, pic.height, item.world, part, uv, colour);
        break;
    }
    case FillKind::Radial360: {
        // The fan below needs an amount strictly between 0 and 1. Nothing is drawn at 0, and a
        // full sweep is just the whole picture as one quad.
        if (amount <= 0) return;
        if (amount >= 1) {
            Quad(pic.texture, &pic.source, pic.width, pic.height, item.world, local, {0, 0, 1, 1}, colour);
            return;
        }
        // A fan from the centre, clockwise from the top (anticlockwise when inverted), its points on the
        // rectangle's edge (a square clock, like a cooldown sweep). Between the start, each corner the sweep
        // passes and its end, the edge is one straight side: one triangle each.
        const Vec2 centre = local.Centre();
        const float rx = local.width * 0.5f, ry = local.height * 0.5f;
        const float dir = sprite.fillInvert ? -1.0f : 1.0f;
        // Gives a point of the rectangle the texture coordinate it has in the full picture, so the
        // fan uncovers the picture without distorting it.
        auto vertexAt = [&](Vec2 p) {
            const float u = (p.x - local.x) / local.width, v = 1 - (p.y - local.y) / local.height;
            return SDL_Vertex{ToPixels(item.world.Apply(p)), colour, {u, v}};
        };
        // Stretches the direction until its larger part is 1, which puts it on a unit square, then
        // scales that to the half sizes. An angle of 45 degrees gives the upper right corner, 90
        // degrees the middle of the right side. The larger of sine and cosine is at least about
        // 0.7, so the division is never by zero.
        auto edge = [&](float a) {
            const float sx = std::sin(a) * dir, cy = std::cos(a);
            const float k = 1.0f / std::max(std::fabs(sx), std::fabs(cy));
            return Vec2{centre.x + sx * k * rx, centre.y + cy * k * ry};
        };
        const float end = amount * 2 * kPi;
        // Room for the start, the four corners and the end. The amount is below 1 here, so the
        // sweep cannot reach a fifth corner. Half a turn gives stops at 0, 45, 135 and 180
        // degrees, which make three triangles.
        float stops[6];
        int n = 0;
        stops[n++] = 0;
        for (float corner = kPi * 0.25f; corner < end; corner += kPi * 0.5f) stops[n++] = corner;
        stops[n++] = end;
        vertices_.clear();
        const SDL_Vertex middle = vertexAt(centre);
        for (int i = 0; i + 1 < n; ++i) {
            vertices_.push_back(middle);
            vertices_.push_back(vertexAt(edge(stops[i])));
            vertices_.push_back(vertexAt(edge(stops[i + 1])));
        }
        Triangles(pic.texture, &pic.source, vertices_.data(), static_cast<int>(vertices_.size()));
        break;
    }
    }
}

// Repeats a picture across the rectangle. Tiling is the number of copies along each axis and may
// be fractional; its lower limit keeps the tile size from a division by zero. The cache is asked
// for the size of one tile, not of the whole widget.
void DesktopRenderer::DrawTexture(const Texture& texture, const DrawItem& item) {
    if (texture.textureName.empty()) return;
    const Rect local = texture.LocalRect();
    const float tilesX = std::max(texture.tiling.x, 0.01f), tilesY = std::max(texture.tiling.y, 0.01f);
    const Vec2 tileSize{local.width / tilesX, local.height / tilesY};
    const SDL_Point px = PixelSize(item.world, tileSize);
    if (px.x <= 0 || px.y <= 0) return;
    const CachedPicture& pic = sprites_.Get(texture.textureName, px.x, px.y, false, AtRest(&texture, px.x, px.y));
    if (!pic.texture) {
        waiting_ += pic.pending;
        return;
    }
    const SDL_Color colour = ColourOf(item);
    // Tiles start at the lower-left corner moved by the offset; the ones cut by the edges get part of the picture.
    const float offX = texture.uvOffset.x - std::floor(texture.uvOffset.x);
    // Only the fraction of an offset matters, and subtracting the floor keeps it positive: -0.25
    // becomes 0.75.
    const float offY = texture.uvOffset.y - std::floor(texture.uvOffset.y);
    // Counts in tiles from the bottom. With an offset of 0.25 and two tiles, rows start at -0.25,
    // 0.75 and 1.75 and are cut to 0 to 0.75, 0.75 to 1.75 and 1.75 to 2.
    for (float ty = -offY; ty < tilesY; ty += 1) {
        const float y0 = std::max(ty, 0.0f), y1 = std::min(ty + 1, tilesY);
        // A negative offset very close to zero can round to a fraction of exactly 1, which leaves
        // the first row with no height.
        if (y1 <= y0) continue;
        for (float tx = -offX; tx < tilesX; tx += 1) {
            const float x0 = std::max(tx, 0.0f), x1 = std::min(tx + 1, tilesX);
            if (x1 <= x0) continue;
            const Rect part{local.x + x0 * tileSize.x, local.y + y0 * tileSize.y, (x1 - x0) * tileSize.x,
                            (y1 - y0) * tileSize.y};
            // The cut of the tile is repeated in the picture. A top row from 1.75 to 2 shows the
            // tile's lowest quarter, so v starts at 0.75 with a height of 0.25.
            const Rect uv{x0 - tx, 1 - (y1 - ty), x1 - x0, y1 - y0};
            Quad(pic.texture, &pic.source, pic.width, pic.height, item.world, part, uv, colour, pic.opaque);
        }
    }
}

// Finds or makes the texture for a text. The key holds the text, the style and the script
// preference, but no colour: tinting happens in Quad, so labels of different colours share a
// texture. The entry stays valid for the rest of the drawing pass, as Evict runs after it.
DesktopRenderer::CachedText& DesktopRenderer::TextTexture(const std::string& text, const TextStyle& style) {
    key_ = text;
    key_ += '|';
    AppendInt(key_, style.linePx);
    key_ += '|';
    AppendInt(key_, style.maxWidthPx);
    key_ += '|';
    AppendInt(key_, style.maxHeightPx);
    key_ += style.bold ? "|b" : "|r";
    key_ += static_cast<char>('0' + style.align);
    key_ += text_.traditionalChinese() ? 't' : 's';
    auto it = texts_.find(key_);
    if (it == texts_.end()) it = texts_.emplace(key_, CachedText{}).first;
    CachedText& cached = it->second;
    // One attempt per entry: a text that failed to render keeps its null texture and is not tried
    // again on later frames while it stays in use.
    if (!cached.tried) {
        cached.tried = true;
        ++textRenders_;
        if (SDL_Surface* surface = text_.Render(text, style)) {
            cached.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            cached.width = surface->w;
            cached.height = surface->h;
            SDL_FreeSurface(surface);
            if (cached.texture) SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
        }
        // The part of the key after the text and its separator is the style, so "Hello" at line
        // height 24 with no box, regular and centred, reads like "text 24|0|0|r1s Hello".
        cached.source = "text " + key_.substr(text.size() + 1) + ' ' + text;
    }
    cached.lastUsedFrame = frame_;
    return cached;
}

void DesktopRenderer::DrawLabel(const Label& label, const DrawItem& item) {
    if (label.text.empty()) return;
    const Vec2 scale = item.world.Scale();
    const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    if (sx <= 0 || sy <= 0) return;
    // The line height on screen; while it keeps changing, text is made at a step and drawn scaled.
    const int exact = static_cast<int>(std::lround(label.fontSize * pixelsPerUnit_ * sy));
    if (exact < 2) return;
    // The line height alone decides whether the label is at rest, so the second size is a constant
    // 0.
    const int linePx = AtRest(&label, exact, 0) ? exact : TextStep(exact);
    // Texture pixels per screen pixel; the box in texture pixels then follows from the line height alone,
    // so a stepped size always makes the same texture.
    const float k = static_cast<float>(linePx) / (label.fontSize * pixelsPerUnit_ * sy);
    TextStyle style;
    style.linePx = linePx;
    style.bold = label.bold;
    // A label without a width passes 0 for both limits; a height counts only together with a
    // width.
    style.maxWidthPx = label.size.x > 0 ? static_cast<int>(label.size.x * pixelsPerUnit_ * sx * k) : 0;
    style.maxHeightPx = label.size.x > 0 && label.size.y > 0 ? static_cast<int>(label.size.y * pixelsPerUnit_ * sy * k) : 0;
    style.align = label.align == TextAlign::Left ? 0 : label.align == TextAlign::Right ? 2 : 1;
    const CachedText& cached = TextTexture(label.text, style);
    if (!cached.texture) return;
    // Divides out the factors used to make the texture, giving its size in local units. Drawn
    // through the world transform, the text is then texture size divided by k, in pixels. At rest
    // k is close to 1, and Quad can copy texel for texel.
    const float w = cached.width / (pixelsPerUnit_ * sx * k);
    const float h = cached.height / (pixelsPerUnit_ * sy * k);
    const Rect box = label.LocalRect();
    // Text wider than the box makes this margin negative and overhangs equally on both sides.
    float x = box.x + (box.width - w) * 0.5f;
    if (label.align == TextAlign::Left) x = box.x;
    if (label.align == TextAlign::Right) x = box.x + box.width - w;
    const float y = box.y + (box.height - h) * 0.5f;
    Quad(cached.texture, &cached.source, cached.width, cached.height, item.world, {x, y, w, h}, {0, 0, 1, 1},
         ColourOf(item));
}

// Draws in layers: the selection under the text, then the composition underline and the caret on
// top.
void DesktopRenderer::DrawTextField(const TextField& field, const DrawItem& item) {
    const Vec2 scale = item.world.Scale();
    const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    if (sx <= 0 || sy <= 0) return;
    const Rect box = field.LocalRect();
    // Nothing of the field draws outside its box (a long text scrolls inside it).
    const Vec2 corners[4] = {item.world.Apply({box.x, box.y}), item.world.Apply({box.x + box.width, box.y}),
                             item.world.Apply({box.x, box.y + box.height}),
                             item.world.Apply({box.x + box.width, box.y + box.height})};
    // Clipping works only with upright rectangles, so a rotated field is clipped to the box around
    // its four corners.
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    Rect clip{x0, y0, x1 - x0, y1 - y0};
    if (!item.clip.Empty()) {
        const float cx0 = std::max(clip.x, item.clip.x), cy0 = std::max(clip.y, item.clip.y);
        const float cx1 = std::min(clip.x + clip.width, item.clip.x + item.clip.width);
        const float cy1 = std::min(clip.y + clip.height, item.clip.y + item.clip.height);
        // Leaving here matters: an empty rectangle passed to ApplyClip would mean no clip at all.
        if (cx1 <= cx0 || cy1 <= cy0) return;
        clip = {cx0, cy0, cx1 - cx0, cy1 - cy0};
    }
    // Replaces the clip that Draw set for this item. It needs no restoring, because Draw applies
    // the next item's own clip or clears it at the end.
    ApplyClip(clip);
    // The text's colour carries the widget's alpha; the other colours get the same fading.
    const float fade = field.colour.a > 0 ? item.alpha / field.colour.a : item.alpha;
    // An item alpha of 0.4 over a text alpha of 0.8 is a fade of 0.5, so an opaque caret is drawn
    // at half alpha.
    const auto tint = [&](const Color& c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a * fade)}; };
    const float lineY = box.y + (box.height - field.fontSize) * 0.5f;
    const bool focused = field.focused();
    if (focused && field.HasSelection()) {
        const float from = field.CaretX(field.selectionStart()), to = field.CaretX(field.selectionEnd());
        FillQuad(item.world, {box.x + from, lineY, to - from, field.fontSize}, tint(field.selectionColour));
    }
    const std::string& drawn = field.drawnText();
    const int exact = static_cast<int>(std::lround(field.fontSize * pixelsPerUnit_ * sy));
    if (!drawn.empty() && exact >= 2) {
        const int linePx = AtRest(&field, exact, 0) ? exact : TextStep(exact);
        const float k = static_cast<float>(linePx) / (field.fontSize * pixelsPerUnit_ * sy);
        TextStyle style;
        style.linePx = linePx;
        style.bold = field.bold;
        // No width limit is set, unlike for a label: the clip cuts a long text.
        style.align = 0;
        const CachedText& cached = TextTexture(drawn, style);
        if (cached.texture) {
            const float w = cached.width / (pixelsPerUnit_ * sx * k);
            const float h = cached.height / (pixelsPerUnit_ * sy * k);
            const bool placeholder = field.drawnIsPlaceholder();
            // Typed text starts where its first caret position is, so it moves together with the
            // selection and the caret. The placeholder stays at the left edge.
            const float x = box.x + (placeholder ? 0.0f : field.CaretX(0));
            Quad(cached.texture, &cached.source, cached.width, cached.height, item.world,
                 {x, box.y + (box.height - h) * 0.5f, w, h}, {0, 0, 1, 1},
                 placeholder ? tint(field.placeholderColour) : ColourOf(item));
        }
    }
    // Thin lines: at least a pixel wide at any scale.
    const float thin = std::max(1.5f / (pixelsPerUnit_ * sx), field.fontSize * 0.06f);
    // lineY is the lower edge of the line, as y points up, so this bar underlines the text being
    // composed.
    if (!field.composition().empty()) {
        const float from = field.CompositionLeft(), to = field.CompositionRight();
        FillQuad(item.world, {box.x + from, lineY, to - from, thin}, ColourOf(item));
    }
    if (field.CaretShown()) {
        const float at = field.composition().empty() ? field.CaretX(field.caret()) : field.CompositionCaretX();
        // Half the thickness is taken off to centre the bar on the caret position.
        FillQuad(item.world, {box.x + at - thin * 0.5f, lineY, thin, field.fontSize}, tint(field.caretColour));
    }
}

// Draws the particles as separate quads sharing one texture, whose size follows the burst's
// nominal particle size; Quad scales it to each particle and culls those out of view.
void DesktopRenderer::DrawParticles(const ParticleBurst& burst, const DrawItem& item) {
    if (!burst.IsPlaying() || burst.spriteName.empty()) return;
    const SDL_Point px = PixelSize(item.world, {burst.particleSize, burst.particleSize});
    if (px.x <= 0 || px.y <= 0) return;
    key_ = "sprites/";
    key_ += burst.spriteName;
    // Particles change size as they fly: always the stepped size.
    const CachedPicture& pic = sprites_.Get(key_, px.x, px.y, false, false);
    if (!pic.texture) {
        waiting_ += pic.pending;
        return;
    }
    SDL_Color colour = ColourOf(item);
    // Kept apart because colour.a is overwritten in the loop; multiplying it in place would fade
    // each particle by the ones before it.
    const uint8_t baseAlpha = colour.a;
    for (int i = 0; i < burst.count; ++i) {
        const ParticleBurst::Particle p = burst.ParticleAt(i);
        colour.a = static_cast<uint8_t>(baseAlpha * std::clamp(p.alpha, 0.0f, 1.0f));
        const float half = p.size * 0.5f;
        Quad(pic.texture, &pic.source, pic.width, pic.height, item.world,
             {p.offset.x - half, p.offset.y - half, p.size, p.size}, {0, 0, 1, 1}, colour);
    }
}

// Items are painted in list order, so later ones cover earlier ones.
void DesktopRenderer::Draw(std::span<const DrawItem> items, const ScreenInfo& screen) {
    // Must come before any drawing: AtRest and the text cache stamp their entries with this number
    // and compare against it.
    ++frame_;
    waiting_ = 0;
    // The script is part of each text's key, so it has to be settled before the first lookup.
    text_.PreferTraditionalChinese(PrefersTraditionalChinese());
    sprites_.Pump();
    BeginScreen(screen);
    // clip_ and SDL's clip are cleared together, since ApplyClip trusts clip_ and would otherwise
    // skip a change it believes already made.
    clip_ = {};
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (const DrawItem& item : items) {
        if (item.alpha <= 0) continue;
        ApplyClip(item.clip);
        // The casts are unchecked, so kind() must match the widget's real type.
        switch (item.widget->kind()) {
        case WidgetKind::Sprite: DrawSprite(static_cast<const Sprite&>(*item.widget), item); break;
        case WidgetKind::Texture: DrawTexture(static_cast<const Texture&>(*item.widget), item); break;
        case WidgetKind::Label: DrawLabel(static_cast<const Label&>(*item.widget), item); break;
        case WidgetKind::ParticleBurst: DrawParticles(static_cast<const ParticleBurst&>(*item.widget), item); break;
        case WidgetKind::TextField: DrawTextField(static_cast<const TextField&>(*item.widget), item); break;
        }
    }
    if (clip_.w > 0) {
        clip_ = {};
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    // Checked every 60 frames, so with Draw running steadily an unused text goes 121 to 180 frames
    // after its last use.
    if (frame_ % 60 == 0) Evict();
}

void DesktopRenderer::Evict() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsedFrame > kTextKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // Widgets not drawn for a while (destroyed, or hidden) forget their last size.
    for (auto it = sizes_.begin(); it != sizes_.end();) {
        // Forgetting a size changes nothing in what is drawn: AtRest already treats a gap of more
        // than one frame as being shown again.
        if (frame_ - it->second.frame > kTextKeepFrames) it = sizes_.erase(it);
        else ++it;
    }
}

}  // namespace platform::desktop
