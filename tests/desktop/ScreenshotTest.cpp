// The real game in a window under Xvfb: screenshots of a run are pictures (many colours, not one flat fill),
// and they differ where the game has moved on; a screenshot that cannot be written fails the program.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "common/Program.h"
#include "desktop/Xvfb.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    size_t DistinctColours() const { return std::set<uint32_t>(pixels.begin(), pixels.end()).size(); }
    // The share of pixels that differ clearly between two pictures of the same size.
    double DifferenceFrom(const Picture& o) const {
        if (o.pixels.size() != pixels.size() || pixels.empty()) return 1;
        size_t differ = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t a = pixels[i], b = o.pixels[i];
            int d = 0;
            for (int shift = 0; shift < 24; shift += 8)
                d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            differ += d > 48;
        }
        return static_cast<double>(differ) / static_cast<double>(pixels.size());
    }
};

Picture Load(const std::filesystem::path& file) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return p;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    p.width = s->w;
    p.height = s->h;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) p.pixels.push_back(row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(s);
    return p;
}

class ScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = new XvfbDisplay(170); }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (!display->installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    }

    // Starts the game in a fresh data folder and returns its screenshot of frame `frame`.
    std::future<ProgramRun> Shoot(const std::string& name, int frame, std::vector<std::string> extra = {}) {
        const std::filesystem::path data = dir.path() / name;
        std::vector<std::string> args{"--data-dir", data.string(), "--offline", "--seed", "7",
                                      "--clock", "2026-12-23T08:00:00Z", "--screenshot",
                                      (dir.path() / (name + ".png")).string(), "--at-frame", std::to_string(frame)};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<std::string> env{"DISPLAY=" + display->name(), "SDL_AUDIODRIVER=dummy",
                                           "SDL_RENDER_DRIVER=software", "MESA_SHADER_CACHE_DISABLE=true",
                                           "XDG_PICTURES_DIR=" + (dir.path() / "Pictures").string()};
        return std::async(std::launch::async, [args, env] { return RunProgram("volley", args, env); });
    }
    Picture Shot(const std::string& name) const { return Load(dir.path() / (name + ".png")); }

    static XvfbDisplay* display;
    TempDir dir;
};
XvfbDisplay* ScreenshotTest::display = nullptr;

TEST_F(ScreenshotTest, ARunIsAPictureThatMovesOn) {
    // The game runs in real time: the shots are taken side by side to keep this short.
    auto early = Shoot("run-early", 240, {"--bot"});
    auto late = Shoot("run-late", 300, {"--bot"});
    for (auto* run : {&early, &late}) {
        const ProgramRun r = run->get();
        EXPECT_EQ(0, r.exitCode) << r.err;
    }
    const Picture a = Shot("run-early"), b = Shot("run-late");
    ASSERT_EQ(576, a.width);
    ASSERT_EQ(1024, a.height);
    for (const auto& [name, p] : {std::pair{"run-early", &a}, {"run-late", &b}}) {
        SCOPED_TRACE(name);
        // Art, text and anti-aliased edges: far more than the few colours of an empty or flat frame.
        EXPECT_GT(p->DistinctColours(), 500u);
    }
    // A second later the field has moved on (background, blocks, bullets).
    EXPECT_GT(b.DifferenceFrom(a), 0.05);
}

TEST_F(ScreenshotTest, ScreenshotIntoAMissingFolderFails) {
    const ProgramRun r = RunProgram("volley",
                                    {"--data-dir", (dir.path() / "data").string(), "--offline", "--screenshot",
                                     (dir.path() / "no" / "such" / "shot.png").string(), "--at-frame", "2"},
                                    {"DISPLAY=" + display->name(), "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                     "MESA_SHADER_CACHE_DISABLE=true"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("cannot write the screenshot")) << r.err;
}

TEST(DesktopWithoutDisplay, SaysSoAndSuggestsHeadless) {
    TempDir dir;
    const ProgramRun r = RunProgram("volley", {"--data-dir", dir.str(), "--offline", "--frames", "1"},
                                    {"DISPLAY=:9999", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("--headless")) << r.err;
}

}  // namespace
