// Renders sound recipes to WAV files for listening, and prints what a reviewer wants to know:
// length, peak and loudness. Built and run by tools/render_sfx.
//   render_sfx OUT-DIR FILE.sfx...
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "presentation/synth/Synth.h"

namespace {
// Writes the bytes in the machine's own order. WAV fields are little-endian, so both helpers rely
// on a little-endian host, as does the raw sample write below.
void Put32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

void WriteWav(const std::filesystem::path& file, const platform::AudioClip& clip) {
    std::ofstream out(file, std::ios::binary);
    const uint32_t bytes = static_cast<uint32_t>(clip.samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header, 36 in all, plus the samples. 100 samples take 200 bytes,
    // so 236 is written.
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(clip.channels));
    Put32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second: 44100 Hz in mono at two bytes a sample gives 88200.
    Put32(out, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    Put16(out, static_cast<uint16_t>(clip.channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    out.write(reinterpret_cast<const char*>(clip.samples.data()), bytes);
}
}  // namespace

// Returns 2 for wrong usage, 1 when at least one recipe failed and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_sfx OUT-DIR FILE.sfx...\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::filesystem::create_directories(outDir);
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path in = argv[i];
        std::ifstream file(in, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // A recipe that throws is reported and counted, and the loop goes on with the next file.
        try {
            // The clock covers rendering only, not reading the recipe or writing the WAV.
            const auto start = std::chrono::steady_clock::now();
            const platform::AudioClip clip = synth::RenderText(text.str(), in.string());
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            double peak = 0, sum = 0;
            for (int16_t s : clip.samples) {
                // Dividing by 32768 makes the lowest sample, -32768, exactly full scale, or 0
                // dBFS; a peak of 16384 is 0.5 and prints as -6.0.
                peak = std::max(peak, std::fabs(s / 32768.0));
                sum += (s / 32768.0) * (s / 32768.0);
            }
            // An empty clip would divide by zero, so its loudness is set to 0.
            const double rms = clip.samples.empty() ? 0 : std::sqrt(sum / clip.samples.size());
            // The floor of 1e-9 keeps silence from reaching log10(0); it prints as -180.0 dBFS
            // instead.
            std::printf("%-28s %7.3f s  peak %5.1f dBFS  rms %5.1f dBFS  %7.1f ms\n", in.stem().c_str(), clip.Seconds(),
                        20 * std::log10(std::max(peak, 1e-9)), 20 * std::log10(std::max(rms, 1e-9)), ms);
            WriteWav(outDir / (in.stem().string() + ".wav"), clip);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
