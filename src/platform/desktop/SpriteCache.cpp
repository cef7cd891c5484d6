#include "platform/desktop/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <charconv>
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

SpriteCache::SpriteCache(SDL_Renderer* renderer, int asyncPixels) : renderer_(renderer), asyncPixels_(asyncPixels) {
    key_.reserve(128);
    fileKey_.reserve(128);
    done_.reserve(16);
    taken_.reserve(16);
    if (asyncPixels_ > 0) worker_ = std::thread([this] { WorkerLoop(); });
}

SpriteCache::~SpriteCache() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    for (Job& job : done_)
        if (job.surface) SDL_FreeSurface(job.surface);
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
    if (it == textures_.end()) {
        const bool async = asyncPixels_ > 0 && static_cast<int64_t>(w) * h >= asyncPixels_;
        if (!async) return textures_.emplace(key_, Load(std::string(file), w, h, greyscale)).first->second;
        const auto path = Resources::Find(file);
        if (!path) return textures_.emplace(key_, Load(std::string(file), w, h, greyscale)).first->second;
        CachedPicture waiting;
        waiting.pending = true;
        it = textures_.emplace(key_, std::move(waiting)).first;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(Job{key_, std::string(file), *path, w, h, greyscale, nullptr, {}, {}});
        }
        wake_.notify_one();
    }
    if (!it->second.pending) return it->second;
    fileKey_.assign(file);
    fileKey_ += greyscale ? "|g" : "|c";
    const auto stand = lastReady_.find(fileKey_);
    return stand != lastReady_.end() ? *stand->second : it->second;
}

void SpriteCache::Pump() {
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) return;
        taken_.swap(done_);
    }
    for (Job& job : taken_) {
        auto it = textures_.find(job.key);
        if (it == textures_.end()) {
            if (job.surface) SDL_FreeSurface(job.surface);
            continue;
        }
        it->second.pending = false;
        if (!job.surface) {
            Report(job.file, "cannot read picture " + job.path.string() + ": " + job.error);
            continue;
        }
        Ready(it->second, job.file, job.surface, job.facts, job.greyscale, job.path);
    }
    taken_.clear();
}

void SpriteCache::Finish() {
    if (worker_.joinable()) {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    }
    Pump();
}

void SpriteCache::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        job.surface = Rasterise(job.path, job.width, job.height, job.greyscale, job.facts, job.error);
        lock.lock();
        --busy_;
        done_.push_back(std::move(job));
        if (jobs_.empty() && busy_ == 0) idle_.notify_all();
    }
}

void SpriteCache::Report(const std::string& file, const std::string& message) {
    if (reported_[file]) return;
    reported_[file] = true;
    std::cerr << "volley: " << message << '\n';
}

SDL_Surface* SpriteCache::Rasterise(const std::filesystem::path& path, int widthPx, int heightPx, bool greyscale,
                                    PixelFacts& facts, std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    // Our own pictures are SVG, drawn at the size asked for; a downloaded PNG or JPEG comes at its own size
    // and is scaled when drawn.
    SDL_Surface* loaded = path.extension() == ".svg" ? IMG_LoadSizedSVG_RW(rw, widthPx, heightPx) : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    if (!loaded) {
        error = IMG_GetError();
        return nullptr;
    }
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_LockSurface(surface);
    facts.opaque = true;
    facts.plainWhite = true;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t p = row[x];
            if ((p >> 24) != 0xFF) facts.opaque = false;
            if (p != 0xFFFFFFFFu) facts.plainWhite = false;
            if (greyscale) {
                const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                const uint32_t l = (r * 77 + g * 150 + b * 29) >> 8;
                row[x] = (a << 24) | (l << 16) | (l << 8) | l;
            }
        }
    }
    SDL_UnlockSurface(surface);
    return surface;
}

void SpriteCache::MakeTexture(CachedPicture& picture, SDL_Surface* surface, PixelFacts facts, bool greyscale,
                              const std::filesystem::path& path) {
    picture.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    picture.width = surface->w;
    picture.height = surface->h;
    picture.opaque = facts.opaque;
    picture.plainWhite = facts.plainWhite;
    SDL_FreeSurface(surface);
    if (!picture.texture) return;
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
    picture.source = "svg " + std::to_string(picture.width) + ' ' + std::to_string(picture.height) + ' ' +
                     (greyscale ? "1 " : "0 ") + path.string();
}

void SpriteCache::Ready(CachedPicture& picture, const std::string& file, SDL_Surface* surface, PixelFacts facts,
                        bool greyscale, const std::filesystem::path& path) {
    MakeTexture(picture, surface, facts, greyscale, path);
    if (picture.texture) lastReady_[file + (greyscale ? "|g" : "|c")] = &picture;
}

CachedPicture SpriteCache::Load(const std::string& file, int widthPx, int heightPx, bool greyscale) {
    CachedPicture picture;
    const auto path = Resources::Find(file);
    if (!path) {
        Report(file, "missing picture " + file + ".svg");
        return picture;
    }
    PixelFacts facts;
    std::string error;
    SDL_Surface* surface = Rasterise(*path, widthPx, heightPx, greyscale, facts, error);
    if (!surface) {
        Report(file, "cannot read picture " + path->string() + ": " + error);
        return picture;
    }
    MakeTexture(picture, surface, facts, greyscale, *path);
    return picture;
}

}  // namespace platform::desktop
