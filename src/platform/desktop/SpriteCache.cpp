#include "platform/desktop/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <iostream>

#include "platform/Resources.h"

namespace platform::desktop {

namespace {
void AppendInt(std::string& s, int v) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    s.append(digits, end);
}
}  // namespace

int RasterStep(int px) {
    px = std::max(px, 1);
    if (px <= 16) return 16;
    // Steps of about 12%: sharp enough, and a scale tween touches only a few sizes.
    int step = 16;
    while (step < px) step = step + std::max(4, step / 8);
    return std::min(step, 4096);
}

SpriteCache::~SpriteCache() {
    for (auto& [key, picture] : textures_)
        if (picture.texture) SDL_DestroyTexture(picture.texture);
}

const CachedPicture& SpriteCache::Get(std::string_view file, int widthPx, int heightPx, bool greyscale, bool exact) {
    const int w = exact ? std::clamp(widthPx, 1, 4096) : RasterStep(widthPx);
    const int h = exact ? std::clamp(heightPx, 1, 4096) : RasterStep(heightPx);
    key_.assign(file);
    key_ += '|';
    AppendInt(key_, w);
    key_ += '|';
    AppendInt(key_, h);
    key_ += greyscale ? "|g" : "|c";
    auto it = textures_.find(key_);
    if (it != textures_.end()) return it->second;
    return textures_.emplace(key_, Load(std::string(file), w, h, greyscale)).first->second;
}

CachedPicture SpriteCache::Load(const std::string& file, int widthPx, int heightPx, bool greyscale) {
    CachedPicture picture;
    const auto path = Resources::Find(file);
    if (!path) {
        if (!reported_[file]) {
            reported_[file] = true;
            std::cerr << "volley: missing picture " << file << ".svg\n";
        }
        return picture;
    }
    SDL_RWops* rw = SDL_RWFromFile(path->c_str(), "rb");
    if (!rw) return picture;
    SDL_Surface* loaded = IMG_LoadSizedSVG_RW(rw, widthPx, heightPx);
    SDL_RWclose(rw);
    if (!loaded) {
        if (!reported_[file]) {
            reported_[file] = true;
            std::cerr << "volley: cannot read picture " << path->string() << ": " << IMG_GetError() << '\n';
        }
        return picture;
    }
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return picture;
    SDL_LockSurface(surface);
    picture.opaque = true;
    for (int y = 0; y < surface->h && picture.opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] >> 24) != 0xFF) {
                picture.opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(surface);
    if (greyscale) {
        SDL_LockSurface(surface);
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                const uint32_t l = (r * 77 + g * 150 + b * 29) >> 8;
                row[x] = (a << 24) | (l << 16) | (l << 8) | l;
            }
        }
        SDL_UnlockSurface(surface);
    }
    picture.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    picture.width = surface->w;
    picture.height = surface->h;
    SDL_FreeSurface(surface);
    if (picture.texture) SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
    picture.source = "svg " + std::to_string(picture.width) + ' ' + std::to_string(picture.height) + ' ' +
                     (greyscale ? "1 " : "0 ") + path->string();
    return picture;
}

}  // namespace platform::desktop
