#pragma once
// Sprites and textures as SDL textures: each SVG is rasterised once per pixel size (and once more in grey
// for grey-scale sprites), then reused until the cache is dropped.
//
// Large pictures (backgrounds, big panels) take tens of milliseconds to rasterise: they are made on a
// worker thread so a frame never waits for one. Until one is ready, the same picture at the size it was
// last ready is shown instead (scaled), or nothing the very first time; a background that scrolls in
// from beyond the screen's edge is ready before it shows.
#include <SDL.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::desktop {

// Appends the decimal digits of `v`: cache keys are built in reused strings, without a temporary.
inline void AppendInt(std::string& s, int v) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    s.append(digits, end);
}

struct CachedPicture {
    SDL_Texture* texture = nullptr;  // nullptr: missing, unreadable or not ready yet
    int width = 0;                   // pixels of the rasterisation
    int height = 0;
    bool opaque = false;             // every pixel fully opaque: drawn without blending when not faded
    bool plainWhite = false;         // every pixel opaque white: drawn as a filled rectangle of its tint
    bool pending = false;            // being rasterised on the worker
    // What made it, for replaying a frame elsewhere: "svg <w> <h> <grey 0|1> <file path>".
    std::string source;
};

class SpriteCache {
public:
    // Pictures of at least `asyncPixels` pixels are rasterised on the worker (0: everything at once).
    explicit SpriteCache(SDL_Renderer* renderer, int asyncPixels = 256 * 256);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // `file` is a path under the resources folder without extension ("sprites/block_num_lv1", "BG/bg_sea_01").
    // `exact`: rasterise at this very size (a widget at rest, drawn pixel for pixel); otherwise the size is
    // rounded up to a step, so a tween of scale rasterises only a few sizes and draws them scaled down.
    // Never nullptr; its texture is nullptr when the picture is missing or unreadable (reported once per
    // name), or still being made with no earlier size to stand in.
    const CachedPicture& Get(std::string_view file, int widthPx, int heightPx, bool greyscale, bool exact);
    // Turns the worker's finished pictures into textures (main thread, once a frame).
    void Pump();
    // Waits until the worker has nothing left to do, then pumps (tests, screenshots).
    void Finish();

private:
    struct PixelFacts {
        bool opaque = false;
        bool plainWhite = false;
    };
    struct Job {
        std::string key;
        std::string file;
        std::filesystem::path path;
        int width = 0, height = 0;
        bool greyscale = false;
        SDL_Surface* surface = nullptr;  // the result
        PixelFacts facts;
        std::string error;
    };
    static SDL_Surface* Rasterise(const std::filesystem::path& path, int widthPx, int heightPx, bool greyscale,
                                  PixelFacts& facts, std::string& error);
    CachedPicture Load(const std::string& file, int widthPx, int heightPx, bool greyscale);
    // Makes the picture's texture from a rasterisation (and frees the surface).
    void MakeTexture(CachedPicture& picture, SDL_Surface* surface, PixelFacts facts, bool greyscale,
                     const std::filesystem::path& path);
    void Ready(CachedPicture& picture, const std::string& file, SDL_Surface* surface, PixelFacts facts,
               bool greyscale, const std::filesystem::path& path);
    void Report(const std::string& file, const std::string& message);
    void WorkerLoop();

    SDL_Renderer* renderer_;
    int asyncPixels_;
    std::unordered_map<std::string, CachedPicture> textures_;  // key: file|w|h|g
    std::unordered_map<std::string, const CachedPicture*> lastReady_;  // file|g -> its newest ready size
    std::unordered_map<std::string, bool> reported_;           // pictures already named in a message
    std::string key_;                                          // reused to build keys
    std::string fileKey_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::vector<Job> done_;
    std::vector<Job> taken_;
    int busy_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

// The size a rasterisation is made at: a small set of steps at or above the asked size (about 12% apart).
int RasterStep(int px);

}  // namespace platform::desktop
