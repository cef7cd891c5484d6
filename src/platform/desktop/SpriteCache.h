#pragma once
// Sprites and textures as SDL textures: each SVG is rasterised once per pixel size (and once more in grey
// for grey-scale sprites), then reused until the cache is dropped.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::desktop {

struct CachedPicture {
    SDL_Texture* texture = nullptr;  // nullptr: missing or unreadable
    int width = 0;                   // pixels of the rasterisation
    int height = 0;
    bool opaque = false;             // every pixel fully opaque: drawn without blending when not faded
    // What made it, for replaying a frame elsewhere: "svg <w> <h> <grey 0|1> <file path>".
    std::string source;
};

class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // `file` is a path under the resources folder without extension ("sprites/block_num_lv1", "BG/bg_sea_01").
    // `exact`: rasterise at this very size (a widget at rest, drawn pixel for pixel); otherwise the size is
    // rounded up to a step, so a tween of scale rasterises only a few sizes and draws them scaled down.
    // Never nullptr; its texture is nullptr when the picture is missing or unreadable (reported once per name).
    const CachedPicture& Get(std::string_view file, int widthPx, int heightPx, bool greyscale, bool exact);
    size_t size() const { return textures_.size(); }

private:
    CachedPicture Load(const std::string& file, int widthPx, int heightPx, bool greyscale);

    SDL_Renderer* renderer_;
    std::unordered_map<std::string, CachedPicture> textures_;  // key: file|w|h|g
    std::unordered_map<std::string, bool> reported_;           // missing pictures already named
    std::string key_;                                          // reused to build keys
};

// The size a rasterisation is made at: a small set of steps at or above the asked size (about 12% apart).
int RasterStep(int px);

}  // namespace platform::desktop
