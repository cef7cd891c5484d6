// The shipped art, through the same rasteriser the desktop game uses: every picture loads and shows
// something, map pictures repeat without a visible seam, files keep to what the rasteriser draws, and every
// sprite a scene document names exists.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/Files.h"
#include "common/TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kResources = SV_SOURCE_RESOURCES;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The picture rasterised to fit w x h, as 32-bit ARGB; null when it does not load.
Surface Rasterise(const fs::path& file, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return nullptr;
    Surface loaded(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    if (!loaded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

uint32_t Pixel(const SDL_Surface& s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s.pixels) + y * s.pitch)[x];
}

// Pixels at least this opaque (0..255).
int PixelsAbove(const SDL_Surface& s, uint32_t alpha) {
    int n = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) n += (Pixel(s, x, y) >> 24) >= alpha;
    return n;
}

// Mean difference per channel between two rows.
double RowDifference(const SDL_Surface& s, int a, int b) {
    double sum = 0;
    for (int x = 0; x < s.w; ++x) {
        const uint32_t p = Pixel(s, x, a), q = Pixel(s, x, b);
        for (int shift = 0; shift < 32; shift += 8)
            sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
    }
    return sum / (s.w * 4.0);
}

// Whether the picture repeats top to bottom without a seam: its last row continues into its first about as
// smoothly as neighbouring rows follow each other anywhere in it.
bool RepeatsSeamlessly(const SDL_Surface& s, double* seam, double* typical) {
    double neighbours = 0;
    for (int y = 1; y < s.h; ++y) neighbours += RowDifference(s, y - 1, y);
    *typical = neighbours / (s.h - 1);
    *seam = RowDifference(s, s.h - 1, 0);
    return *seam <= std::max(3 * *typical, 4.0);
}

std::vector<fs::path> Pictures(const fs::path& folder) {
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".svg") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Pictures written for one test, in a folder of its own.
class ArtTest : public ::testing::Test {
protected:
    fs::path TempFile(const std::string& name, const std::string& text) {
        WriteFile(dir_.path() / name, text);
        return dir_.path() / name;
    }
    TempDir dir_{"sv-art-"};
};

TEST_F(ArtTest, EveryPictureLoadsAndShowsSomething) {
    const auto sprites = Pictures(kResources / "sprites");
    const auto maps = Pictures(kResources / "BG");
    ASSERT_FALSE(sprites.empty());
    ASSERT_EQ(9u, maps.size());
    for (const auto& list : {sprites, maps}) {
        for (const fs::path& file : list) {
            Surface s = Rasterise(file, 96, 96);
            ASSERT_TRUE(s) << file << ": " << IMG_GetError();
            // Glows and blurs are translucent on purpose, but something must show.
            EXPECT_GT(PixelsAbove(*s, 32), 0) << file << " is blank";
        }
    }
}

TEST_F(ArtTest, MapPicturesRepeatWithoutASeam) {
    for (const fs::path& file : Pictures(kResources / "BG")) {
        Surface s = Rasterise(file, 128, 256);
        ASSERT_TRUE(s) << file;
        EXPECT_EQ(128 * 256, PixelsAbove(*s, 255)) << file << ": a map picture must cover its whole tile";
        double seam = 0, typical = 0;
        EXPECT_TRUE(RepeatsSeamlessly(*s, &seam, &typical))
            << file << ": seam " << seam << " against " << typical << " between neighbouring rows";
    }
}

// The seam check itself: a picture that fades from top to bottom, or has a shape cut by its lower edge,
// does not repeat cleanly; one whose shapes cross the edge and come back at the top does.
TEST_F(ArtTest, SeamCheckTellsCutShapesFromWrappedOnes) {
    const std::string head = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="200" viewBox="0 0 100 200">)svg";
    const std::string sea = R"svg(<rect x="0" y="0" width="100" height="200" fill="#2a9be0"/>)svg";
    struct Case {
        const char* name;
        std::string body;
        bool seamless;
    } cases[] = {
        {"fade.svg",
         R"svg(<defs><linearGradient id="f" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0%" stop-color="#000000"/>)svg"
         R"svg(<stop offset="100%" stop-color="#ffffff"/></linearGradient></defs><rect width="100" height="200" fill="url(#f)"/>)svg",
         false},
        {"cut.svg", sea + R"svg(<circle cx="50" cy="195" r="30" fill="#ffffff"/>)svg", false},
        {"wrapped.svg",
         sea + R"svg(<circle cx="50" cy="195" r="30" fill="#ffffff"/><circle cx="50" cy="-5" r="30" fill="#ffffff"/>)svg",
         true},
    };
    for (const Case& c : cases) {
        Surface s = Rasterise(TempFile(c.name, head + c.body + "</svg>"), 128, 256);
        ASSERT_TRUE(s) << c.name;
        double seam = 0, typical = 0;
        EXPECT_EQ(c.seamless, RepeatsSeamlessly(*s, &seam, &typical)) << c.name << ": seam " << seam;
    }
}

// The rasteriser ignores what it cannot draw, silently: text, filters, masks and clip paths vanish, and a
// gradient given in plain fractions of its box paints one solid colour.
TEST_F(ArtTest, FilesKeepToWhatTheRasteriserDraws) {
    const std::regex unsupported(R"(<(text|filter|mask|clipPath|use|image|pattern|foreignObject)\b)");
    const std::regex fractionGradient(
        R"(<(linear|radial)Gradient(?![^>]*userSpaceOnUse)[^>]*\b(x1|x2|y1|y2|cx|cy|r|fx|fy)="[0-9.]+")");
    for (const auto& folder : {kResources / "sprites", kResources / "BG"}) {
        for (const fs::path& file : Pictures(folder)) {
            const std::string text = ReadFile(file);
            EXPECT_FALSE(std::regex_search(text, unsupported)) << file << " uses something the game cannot draw";
            EXPECT_FALSE(std::regex_search(text, fractionGradient)) << file << " has a gradient in plain fractions";
        }
    }
}

void CollectSprites(const nlohmann::json& node, std::set<std::string>& out) {
    if (node.is_object()) {
        for (const char* key : {"sprite", "normalSprite", "pressedSprite"}) {
            auto it = node.find(key);
            if (it != node.end() && it->is_string() && !it->get<std::string>().empty()) out.insert(it->get<std::string>());
        }
        for (const auto& [key, value] : node.items()) CollectSprites(value, out);
    } else if (node.is_array()) {
        for (const auto& value : node) CollectSprites(value, out);
    }
}

TEST_F(ArtTest, EverySpriteTheSceneDocumentsNameExists) {
    std::set<std::string> names;
    std::set<std::string> textures;
    for (const auto& entry : fs::directory_iterator(kResources / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        const nlohmann::json doc = nlohmann::json::parse(ReadFile(entry.path()));
        CollectSprites(doc, names);
    }
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_TRUE(fs::exists(kResources / "sprites" / (name + ".svg"))) << "no picture for sprite " << name;
}

}  // namespace
