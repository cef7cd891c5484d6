#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/Program.h"

// The desktop game, recorded through SDL's "disk" audio driver (no sound card or display needed):
// the title music and then the run's music and effects must actually reach the output.
TEST(SoundDesktop, TheGameIsHeardFromTheTitleThroughARun) {
    TempDir dir;
    const auto capture = dir.path() / "capture.raw";
    const ProgramRun run = RunProgram(
        "volley", {"--data-dir", (dir.path() / "data").string(), "--offline", "--bot", "--seed", "3", "--frames", "420"},
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(), "SDL_VIDEODRIVER=offscreen",
         "MESA_SHADER_CACHE_DISABLE=true", "XDG_CONFIG_HOME=" + dir.str(), "XDG_DATA_HOME=" + dir.str(),
         "XDG_PICTURES_DIR=" + (dir.path() / "Pictures").string(),
         // Under `make sanitize`: the offscreen driver's EGL library leaks and is unloaded before the leak
         // check, so no suppression can name it; the game's own leaks are checked by every other run.
         "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    ASSERT_TRUE(std::filesystem::exists(capture)) << "no sound device was opened\n" << run.err;

    std::ifstream in(capture, std::ios::binary);
    std::vector<int16_t> samples((std::filesystem::file_size(capture)) / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    constexpr size_t kHalfSecond = 44100;  // values: 22050 stereo frames
    ASSERT_GT(samples.size(), 6 * kHalfSecond) << "the capture is shorter than three seconds";

    // The title music renders on a worker thread, which a loaded machine slows down: sound must begin
    // within the first two seconds, and from then on every half second carries sound and no sample is at
    // full scale.
    auto quiet = [&](size_t start) {
        double sum = 0;
        for (size_t i = start; i < start + kHalfSecond; ++i) sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
        return std::sqrt(sum / kHalfSecond) < 0.003;  // below about -50 dBFS
    };
    size_t first = 0;
    while (first + kHalfSecond <= samples.size() && first < 4 * kHalfSecond && quiet(first)) first += kHalfSecond;
    ASSERT_LT(first, 4 * kHalfSecond) << "no sound in the first two seconds";
    int silent = 0, clipped = 0;
    for (size_t start = first; start + kHalfSecond <= samples.size(); start += kHalfSecond) {
        for (size_t i = start; i < start + kHalfSecond; ++i) clipped += samples[i] == 32767 || samples[i] == -32768;
        silent += quiet(start);
    }
    EXPECT_EQ(0, silent);
    EXPECT_EQ(0, clipped);
}
