// The picture writer of the desktop library: SDL's software renderer on a plain surface, so it draws with
// or without a window (a headless game shares its results too). Sprites are the game's SVG files
// rasterised at their exact size, text goes through the game's text renderer, the file is IMG_SavePNG's.
#include <SDL.h>
#include <SDL_image.h>

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Picture.h"
#include "platform/Resources.h"
#include "platform/desktop/TextRenderer.h"

namespace platform {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

SDL_Rect ToSdl(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.width, r.height}; }

void SetColour(SDL_Renderer* renderer, uint32_t rgba) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16),
                           static_cast<Uint8>(rgba >> 8), static_cast<Uint8>(rgba));
}

void Tint(SDL_Texture* texture, uint32_t rgba) {
    SDL_SetTextureColorMod(texture, static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16),
                           static_cast<Uint8>(rgba >> 8));
    SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(rgba));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

class SoftwarePictureWriter final : public PictureWriter {
public:
    std::string WritePng(const PictureDescription& picture, const std::filesystem::path& file) override {
        if (picture.width <= 0 || picture.height <= 0 || picture.width > 8192 || picture.height > 8192)
            return "a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                   " pixels cannot be made";
        SurfacePtr canvas(SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!canvas) return std::string("no memory for the picture: ") + SDL_GetError();
        std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(canvas.get()));
        if (!renderer) return std::string("cannot draw the picture: ") + SDL_GetError();
        SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 0);
        SDL_RenderClear(renderer.get());

        std::string problems;
        for (const PictureLayer& layer : picture.layers) {
            const SDL_Rect area = ToSdl(layer.area);
            switch (layer.kind) {
                case PictureLayer::Kind::Fill:
                    SetColour(renderer.get(), layer.colour);
                    SDL_RenderFillRect(renderer.get(), &area);
                    break;
                case PictureLayer::Kind::Sprite: DrawSprite(renderer.get(), layer, area, problems); break;
                case PictureLayer::Kind::Text: DrawText(renderer.get(), layer, area, problems); break;
            }
        }
        SDL_RenderPresent(renderer.get());
        renderer.reset();
        if (IMG_SavePNG(canvas.get(), file.c_str()) != 0) return "cannot write " + file.string() + ": " + IMG_GetError();
        // A layer that could not be drawn is left out; the rest of the picture stands.
        if (!problems.empty()) std::cerr << "volley: the share picture lacks a part: " << problems << '\n';
        return {};
    }

private:
    static void DrawSprite(SDL_Renderer* renderer, const PictureLayer& layer, const SDL_Rect& area, std::string& problems) {
        if (area.w <= 0 || area.h <= 0) return;
        const std::optional<std::filesystem::path> path = Resources::Find(layer.sprite);
        if (!path) {
            problems += "missing picture " + layer.sprite + "; ";
            return;
        }
        SDL_RWops* rw = SDL_RWFromFile(path->c_str(), "rb");
        if (!rw) {
            problems += SDL_GetError();
            return;
        }
        SurfacePtr loaded(IMG_LoadSizedSVG_RW(rw, area.w, area.h));
        SDL_RWclose(rw);
        if (!loaded) {
            problems += IMG_GetError();
            return;
        }
        TexturePtr texture(SDL_CreateTextureFromSurface(renderer, loaded.get()));
        if (!texture) return;
        Tint(texture.get(), layer.colour);
        SDL_RenderCopy(renderer, texture.get(), nullptr, &area);
    }

    void DrawText(SDL_Renderer* renderer, const PictureLayer& layer, const SDL_Rect& area, std::string& problems) {
        if (layer.text.empty()) return;
        if (!text_) {
            try {
                text_ = std::make_unique<desktop::TextRenderer>();
            } catch (const std::exception& e) {
                problems += e.what();
                return;
            }
        }
        desktop::TextStyle style;
        style.linePx = layer.linePx;
        style.bold = layer.bold;
        style.maxWidthPx = area.w;
        style.maxHeightPx = area.h;
        SurfacePtr rendered(text_->Render(layer.text, style));
        if (!rendered) {
            problems += text_->error();
            return;
        }
        TexturePtr texture(SDL_CreateTextureFromSurface(renderer, rendered.get()));
        if (!texture) return;
        Tint(texture.get(), layer.colour);
        const SDL_Rect at{area.x + (area.w - rendered->w) / 2, area.y + (area.h - rendered->h) / 2, rendered->w, rendered->h};
        SDL_RenderCopy(renderer, texture.get(), nullptr, &at);
    }

    std::unique_ptr<desktop::TextRenderer> text_;
};

}  // namespace

std::unique_ptr<PictureWriter> CreateSoftwarePictureWriter() { return std::make_unique<SoftwarePictureWriter>(); }

}  // namespace platform
