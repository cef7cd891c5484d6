#pragma once
// Sprites and textures as SDL textures: each SVG is rasterised once per pixel size (and once more in grey
// for grey-scale sprites), then reused until the cache is dropped.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::desktop {

class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // `file` is a path under the resources folder without extension ("sprites/block_num_lv1", "BG/bg_sea_01").
    // Sizes are rounded up to steps so that a tween of scale does not rasterise every frame.
    // nullptr when the picture is missing or unreadable (reported once per name).
    SDL_Texture* Get(std::string_view file, int widthPx, int heightPx, bool greyscale);
    size_t size() const { return textures_.size(); }

private:
    SDL_Texture* Load(const std::string& file, int widthPx, int heightPx, bool greyscale);

    SDL_Renderer* renderer_;
    std::unordered_map<std::string, SDL_Texture*> textures_;  // key: file|w|h|g ; nullptr = missing
    std::string key_;                                         // reused to build keys
};

// The size a rasterisation is made at: a small set of steps above the asked size.
int RasterStep(int px);

}  // namespace platform::desktop
