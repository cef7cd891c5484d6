#pragma once
// Whole files read and written in one call, for tests and benchmarks that set up or inspect files on disk.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

// The file's bytes as they are; empty when it does not exist or cannot be read, which the caller's
// expectation on the content then shows.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `bytes` to `file`, replacing it and making the folders above it. Throws when the file cannot be
// written, so no test goes on to check a file that was never there.
inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}
