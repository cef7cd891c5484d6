/*
 * Locates the data set and identifies its contents. FindDataSet tries the installed place first
 * and the source tree second, recording each path it tries so that MissingMessage can list them.
 * RunningProgram supplies a program path that such a search can start from. DataSetHash is
 * separate and reads every file it lists under the given root.
 */
#include "base/InstalledData.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

namespace {

// A folder counts as the data set when it holds the table every run reads first.
bool HoldsDataSet(const std::filesystem::path& folder) {
    std::error_code ec;
    // The error code form does not throw, so a folder that cannot be examined counts as not
    // holding the data.
    return std::filesystem::is_regular_file(folder / "StageSpec_Data.csv", ec);
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path f = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    const std::filesystem::path d = std::filesystem::weakly_canonical(folder, ec);
    if (ec || d.empty()) return false;
    // Compares whole path elements after links are resolved: /a/build2/x relative to /a/build is
    // ../build2/x, so it is outside, though the text begins the same.
    const std::filesystem::path rel = f.lexically_relative(d);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string DataSetLocation::MissingMessage() const {
    std::string text = "the game's data set is not in ";
    for (size_t i = 0; i < tried.size(); ++i) {
        // Only the last place is joined with "or": three places read "A, B or C".
        if (i > 0) text += i + 1 == tried.size() ? " or " : ", ";
        text += tried[i].string();
    }
    if (tried.empty()) text += "any known place";
    return text;
}

DataSetLocation FindDataSet(const DataSetSearch& search) {
    DataSetLocation location;
    if (!search.program.empty() && !search.installed.empty()) {
        // Normalised as text: /opt/bin/game with ../share/games/skyvolley gives
        // /opt/share/games/skyvolley.
        const std::filesystem::path installed = (search.program.parent_path() / search.installed).lexically_normal();
        location.tried.push_back(installed);
        if (HoldsDataSet(installed)) {
            location.found = installed;
            return location;
        }
    }
    // Reached only when the installed place did not hold the data, so an installed set wins even
    // for a program in the build folder.
    if (!search.buildDir.empty() && !search.sourceData.empty() && IsInside(search.program, search.buildDir)) {
        location.tried.push_back(search.sourceData);
        if (HoldsDataSet(search.sourceData)) location.found = search.sourceData;
    }
    return location;
}

std::filesystem::path RunningProgram(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self;
    if (argv0 == nullptr || *argv0 == '\0') return {};
    return std::filesystem::absolute(argv0, ec);
}

std::string DataSetHash(const std::filesystem::path& root, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(root).generic_string());
    if (ec) {
        error = "cannot list " + root.string() + ": " + ec.message();
        return {};
    }
    // Directory iteration has no fixed order, so without sorting the same files could give
    // different hashes.
    std::sort(files.begin(), files.end());
    // The pointer frees the context on each early return below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        error = "no SHA-256 digest available";
        return {};
    }
    std::vector<char> buffer(1 << 16);
    for (const std::string& name : files) {
        std::ifstream in(root / name, std::ios::binary);
        if (!in) {
            error = "cannot read " + (root / name).string();
            return {};
        }
        const uintmax_t size = fs::file_size(root / name, ec);
        // The zero bytes keep name and size apart. Without them, file "a1" of size 2 and file "a"
        // of size 12 would both start with "a12".
        const std::string head = name + '\0' + std::to_string(ec ? 0 : size) + '\0';
        EVP_DigestUpdate(ctx.get(), head.data(), head.size());
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually falls short and ends the loop, but its bytes still count, so
            // the digest takes gcount rather than the buffer's size.
            if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount()));
        }
        // The loop also ends at the normal end of file; only bad() marks a real read error.
        if (in.bad()) {
            error = "cannot read " + (root / name).string();
            return {};
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // The high half of each byte comes first, so 0xAF is written as "af".
    for (unsigned int i = 0; i < length; ++i) hex += kHex[digest[i] >> 4], hex += kHex[digest[i] & 15];
    return hex;
}
