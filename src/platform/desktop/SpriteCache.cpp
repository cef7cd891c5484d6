#include "platform/desktop/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <iostream>

#include "platform/Resources.h"

namespace platform::desktop {

int RasterStep(int px) {
    px = std::max(px, 1);
    if (px <= 16) return 16;
    // Steps of about 12%: sharp enough, and a scale tween touches only a few sizes.
    int step = 16;
    while (step < px) step = step + std::max(4, step / 8);
    return std::min(step, 4096);
}

SpriteCache::~SpriteCache() {
    for (auto& [key, texture] : textures_)
        if (texture) SDL_DestroyTexture(texture);
}

SDL_Texture* SpriteCache::Get(std::string_view file, int widthPx, int heightPx, bool greyscale) {
    const int w = RasterStep(widthPx), h = RasterStep(heightPx);
    key_.assign(file);
    key_ += '|';
    key_ += std::to_string(w);
    key_ += '|';
    key_ += std::to_string(h);
    key_ += greyscale ? "|g" : "|c";
    auto it = textures_.find(key_);
    if (it != textures_.end()) return it->second;
    SDL_Texture* texture = Load(std::string(file), w, h, greyscale);
    textures_.emplace(key_, texture);
    return texture;
}

SDL_Texture* SpriteCache::Load(const std::string& file, int widthPx, int heightPx, bool greyscale) {
    const auto path = Resources::Find(file);
    if (!path) {
        static std::unordered_map<std::string, bool> reported;
        if (!reported[file]) {
            reported[file] = true;
            std::cerr << "volley: missing picture " << file << ".svg\n";
        }
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFile(path->c_str(), "rb");
    if (!rw) return nullptr;
    SDL_Surface* loaded = IMG_LoadSizedSVG_RW(rw, widthPx, heightPx);
    SDL_RWclose(rw);
    if (!loaded) {
        std::cerr << "volley: cannot read picture " << path->string() << ": " << IMG_GetError() << '\n';
        return nullptr;
    }
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return nullptr;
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
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

}  // namespace platform::desktop
