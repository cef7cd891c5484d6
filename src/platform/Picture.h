#pragma once
// Pictures drawn off screen and written as PNG files (the share picture): a list of layers drawn in order
// on a canvas of fixed pixel size. No window is needed: the desktop library's software path draws them in a
// headless game too. Game code describes the picture and never sees how it is drawn.
//
//   platform::PictureDescription picture{1080, 1080};
//   picture.layers.push_back(platform::PictureLayer::Sprite("sprites/logo_sky_volley", {240, 40, 600, 200}));
//   std::string error = platform::GetPictureWriter().WritePng(picture, "/tmp/result.png");
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A rectangle in pixels of the picture, origin top-left, y down.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PictureLayer {
    enum class Kind { Fill, Sprite, Text };
    Kind kind = Kind::Fill;
    PixelRect area;                 // where it is drawn (a sprite is stretched to it, text centred in it)
    uint32_t colour = 0xFFFFFFFFu;  // 0xRRGGBBAA: the fill, the text's colour or the sprite's tint
    std::string sprite;             // resource path without extension ("sprites/plane_1001")
    std::string text;               // UTF-8, "\n" breaks lines
    int linePx = 48;                // text: height of one line in pixels (smaller when it does not fit)
    bool bold = false;

    static PictureLayer Fill(PixelRect area, uint32_t colour) { return {Kind::Fill, area, colour, {}, {}, 0, false}; }
    static PictureLayer Sprite(std::string file, PixelRect area) {
        return {Kind::Sprite, area, 0xFFFFFFFFu, std::move(file), {}, 0, false};
    }
    static PictureLayer Text(std::string text, PixelRect area, int linePx, uint32_t colour, bool bold = true) {
        return {Kind::Text, area, colour, {}, std::move(text), linePx, bold};
    }
};

struct PictureDescription {
    int width = 1080;   // pixels
    int height = 1080;  // pixels
    std::vector<PictureLayer> layers;
};

class PictureWriter {
public:
    virtual ~PictureWriter() = default;
    // Draws `picture` and writes it to `file` as a PNG (the folder must exist). Returns an empty string on
    // success, else what went wrong in words for a log and a notice. A layer that cannot be drawn (a
    // missing sprite or font) is left out and named on standard error; the picture is still written.
    virtual std::string WritePng(const PictureDescription& picture, const std::filesystem::path& file) = 0;
};

// The process's picture writer. Until a program installs one (the game installs the software one of the
// desktop library, with or without a window), every write fails with a message saying so.
PictureWriter& GetPictureWriter();
// Replaces the writer (null: none); returns the previous one.
std::unique_ptr<PictureWriter> SetPictureWriter(std::unique_ptr<PictureWriter> writer);

// The software writer of the desktop library (SDL's software renderer on a surface, SVG sprites and the
// game's fonts): only programs linked with sv_desktop may call this.
std::unique_ptr<PictureWriter> CreateSoftwarePictureWriter();

}  // namespace platform
