// The real game in a window under Xvfb, played with the keyboard through xdotool: Return closes the
// offline notice and starts a run, P pauses it; the window fits the 1280-pixel-high screen at 9:16
// and its place is remembered. Without a display the game says so and exits 1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "common/Program.h"
#include "common/TempDir.h"
#include "desktop/Xvfb.h"
#include "platform/KeyValueStore.h"

namespace {

// The output of a shell command (xdotool), without the last line break.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string Events(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

}  // namespace

TEST(DesktopKeyboard, ReturnStartsARunAndPPausesItInARealWindow) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    XvfbDisplay display(230);
    if (!display.installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    TempDir data;
    // The first-start notice was answered on an earlier launch.
    KeyValueStore(data.path() / "settings.db").SetInt("PermissionCheck", 1);
    const std::vector<std::string> env{"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"};
    const std::vector<std::string> args{"--data-dir", data.str(), "--offline", "--seed", "7", "--frames", "900"};
    auto game = std::async(std::launch::async, [args, env] { return RunProgram("volley", args, env); });

    const std::string x = "DISPLAY=" + display.name() + " xdotool ";
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = Shell(x + "search --name 'Sky Volley' 2>/dev/null | head -1")).empty(); }, 20))
        << "no window";
    Shell(x + "windowfocus --sync " + window + " 2>/dev/null");
    const auto key = [&](const char* name) { Shell(x + "key --clearmodifiers " + std::string(name)); };
    const std::filesystem::path analytics = data.path() / "analytics.jsonl";
    // Loading, then the offline notice over the title: Return presses its OK, Return again plays.
    ASSERT_TRUE(WaitFor([&] { return Events(analytics).find("App_Restart") != std::string::npos; }, 20));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    key("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    key("Return");
    EXPECT_TRUE(WaitFor([&] { return Events(analytics).find("PlayStart_Adventure") != std::string::npos; }, 10))
        << Events(analytics);
    std::this_thread::sleep_for(std::chrono::seconds(4));  // the start animation and the fly-in
    key("p");
    EXPECT_TRUE(WaitFor([&] { return Events(analytics).find("Play_Pause") != std::string::npos; }, 10)) << Events(analytics);

    // As large as the 1280 × 1280 screen allows at 9:16.
    const std::string geometry = Shell(x + "getwindowgeometry " + window);
    int w = 0, h = 0;
    const size_t at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &w, &h);
    EXPECT_GT(h, 1100) << geometry;
    EXPECT_LE(h, 1280) << geometry;
    EXPECT_NEAR(static_cast<double>(w) / h, 9.0 / 16.0, 0.01) << geometry;

    // The game ends by itself after its frames and remembers where its window was.
    const ProgramRun run = game.get();
    EXPECT_EQ(0, run.exitCode) << run.err;
    KeyValueStore settings(data.path() / "settings.db");
    EXPECT_EQ(settings.GetInt("WindowHeight", -1), h) << "the window's place is remembered";
    EXPECT_EQ(settings.GetInt("WindowWidth", -1), w);
    EXPECT_TRUE(settings.HasKey("WindowX"));
    EXPECT_EQ(settings.GetInt("MusicVolume", -1), 100);
    EXPECT_EQ(settings.GetInt("EffectVolume", -1), 100);
}

TEST(DesktopKeyboard, WithoutADisplayTheGameSaysSoAndExitsOne) {
    TempDir data;
    // A bare NAME unsets the variable: no X display, no Wayland.
    const ProgramRun run = RunProgram("volley", {"--data-dir", data.str(), "--offline", "--frames", "30"},
                                      {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(1, run.exitCode) << run.err;
    EXPECT_NE(run.err.find("no display is available"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
}
