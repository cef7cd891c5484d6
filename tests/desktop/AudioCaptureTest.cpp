// What the game really sends to the sound device, recorded through SDL's "disk" driver (raw 16-bit stereo
// at 44.1 kHz) while the autopilot plays in a window under Xvfb: music and effects are heard, at a sane
// level, and not at all when the settings store has the sound off.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "common/Program.h"
#include "desktop/Xvfb.h"

namespace {

constexpr int kRate = 44100;

std::vector<int16_t> ReadCapture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
}

// Loudness of each window of `seconds`, both channels together, 0..1 of full scale.
std::vector<double> WindowRms(const std::vector<int16_t>& samples, double seconds) {
    const size_t window = static_cast<size_t>(seconds * kRate) * 2;
    std::vector<double> rms;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        rms.push_back(std::sqrt(sum / static_cast<double>(window)) / 32768.0);
    }
    return rms;
}

// The settings store with the sound switched off, made the way the game makes it (one short headless run).
void TurnSoundOff(const std::filesystem::path& dataDir) {
    const ProgramRun made = RunProgram("volley", {"--headless", "--data-dir", dataDir.string(), "--offline", "--frames", "2"});
    ASSERT_EQ(0, made.exitCode) << made.err;
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((dataDir / "settings.db").c_str(), &db));
    char* error = nullptr;
    const int rc = sqlite3_exec(db, "INSERT OR REPLACE INTO kv(key, kind, value) VALUES ('Sound', 'int', 1)", nullptr,
                                nullptr, &error);
    EXPECT_EQ(SQLITE_OK, rc) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(AudioCapture, ARunIsHeardAndSoundOffIsSilent) {
    XvfbDisplay display(260);
    if (!display.installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    TempDir dir;
    TurnSoundOff(dir.path() / "quiet");

    auto record = [&](const std::string& name) {
        const std::vector<std::string> args{"--data-dir", (dir.path() / name).string(), "--offline", "--seed", "7",
                                            "--clock", "2026-12-23T08:00:00Z", "--bot", "--frames", "300"};
        const std::vector<std::string> env{"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                                           "SDL_DISKAUDIOFILE=" + (dir.path() / (name + ".raw")).string(),
                                           "SDL_RENDER_DRIVER=software", "MESA_SHADER_CACHE_DISABLE=true",
                                           "XDG_PICTURES_DIR=" + (dir.path() / "Pictures").string()};
        return std::async(std::launch::async, [args, env] { return RunProgram("volley", args, env); });
    };
    auto loud = record("loud");
    auto quiet = record("quiet");
    for (auto* run : {&loud, &quiet}) {
        const ProgramRun r = run->get();
        ASSERT_EQ(0, r.exitCode) << r.err;
    }

    const std::vector<int16_t> heard = ReadCapture(dir.path() / "loud.raw");
    const std::vector<int16_t> silent = ReadCapture(dir.path() / "quiet.raw");
    // The device ran for the whole run (300 frames at 60 a second, in real time): about 5 s of sound.
    EXPECT_GT(heard.size(), static_cast<size_t>(4 * kRate * 2));
    EXPECT_GT(silent.size(), static_cast<size_t>(4 * kRate * 2));

    // Clips are synthesised on a worker thread at start-up, so the music begins when they are ready: within
    // the first 2.5 s even on a loaded machine. From then on it plays without gaps, and the plane's shots and
    // hits come on top of it: every quarter second is heard, the loudest clearly above the quietest.
    const std::vector<double> rms = WindowRms(heard, 0.25);
    ASSERT_GT(rms.size(), 12u);
    size_t first = 0;
    while (first < rms.size() && rms[first] <= 0.01) ++first;
    ASSERT_LE(first, 10u) << "the music began only after " << first * 0.25 << " s";
    ASSERT_GT(rms.size(), first + 8) << "less than two seconds were heard";
    double quietest = 1, loudest = 0;
    for (size_t i = first; i < rms.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "window at " << i * 0.25 << " s");
        EXPECT_GT(rms[i], 0.01);  // -40 dB of full scale
        quietest = std::min(quietest, rms[i]);
        loudest = std::max(loudest, rms[i]);
    }
    EXPECT_GT(loudest, quietest * 1.2);
    // A sane level: loud enough to hear, and never a sample at full scale (the mix has headroom and a
    // limiter on its sum).
    size_t clipped = 0;
    for (int16_t s : heard) clipped += s == 32767 || s == -32768;
    EXPECT_EQ(0u, clipped);
    EXPECT_LT(loudest, 0.7);

    // The sound off in the settings: not a sample above the noise of nothing.
    int16_t peak = 0;
    for (int16_t s : silent) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_LE(peak, 1);
}

}  // namespace
