/*
 * Turns extensionless resource paths into files and reads them whole. Find is the shared lookup:
 * it refuses paths that leave the root, then asks the placement table, then tries names under the
 * root on disk; LoadText builds on it, while ListFolder walks a folder itself and so does not
 * report placed files. The placement table has its own mutex, but the root has none, so set the
 * root before other threads look anything up.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {
namespace {
std::filesystem::path& RootPath() {
    static std::filesystem::path root = SV_SOURCE_RESOURCES;
    return root;
}
// Outside files by resource path; the picture worker thread looks them up too.
struct Placements {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a std::string for
    // each lookup.
    std::map<std::string, std::filesystem::path, std::less<>> files;
};
Placements& Placed() {
    static Placements placements;
    return placements;
}
// The order is the search order in Find: with both x.csv and x.json present, "x" gives the .csv.
// ListFolder uses the same list as its filter.
constexpr const char* kTextExtensions[] = {".csv", ".txt", ".json", ".sfx", ".svg"};

bool IsSafeResourcePath(std::string_view path) {
    // Resource paths come from data files; they must stay inside the resources folder.
    if (path.empty() || path.front() == '/') return false;
    // Checks whole segments, so "a/../b" is refused at its second segment while "a..b" passes.
    // When no slash is left, end is the path's size and start moves past it, which ends the loop.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return path.find('\0') == std::string_view::npos;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) { RootPath() = std::move(root); }
const std::filesystem::path& Resources::Root() { return RootPath(); }

void Resources::Place(std::string_view path, std::filesystem::path file) {
    Placements& placed = Placed();
    std::lock_guard lock(placed.mutex);
    if (file.empty()) {
        if (const auto it = placed.files.find(path); it != placed.files.end()) placed.files.erase(it);
        return;
    }
    placed.files.insert_or_assign(std::string(path), std::move(file));
}

std::optional<std::filesystem::path> Resources::Find(std::string_view path) {
    if (!IsSafeResourcePath(path)) return std::nullopt;
    {
        // The lock covers the map lookup alone and is released before the disk is touched. The
        // path is returned as a copy because another thread may replace the entry afterwards.
        Placements& placed = Placed();
        std::lock_guard lock(placed.mutex);
        if (const auto it = placed.files.find(path); it != placed.files.end()) return it->second;
    }
    std::error_code ec;
    const std::filesystem::path base = RootPath() / std::filesystem::path(std::string(path));
    for (const char* ext : kTextExtensions) {
        std::filesystem::path candidate = base;
        // Appends rather than replaces, so a dotted name keeps its dot: "v1.2" becomes "v1.2.csv".
        candidate += ext;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    // Last comes the path exactly as given, which is how a name that already carries its
    // extension, such as a picture's, is found.
    if (std::filesystem::is_regular_file(base, ec)) return base;
    return std::nullopt;
}

std::optional<TextResource> Resources::LoadText(std::string_view path) {
    const auto file = Find(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    TextResource res;
    res.path = std::string(path);
    res.file = *file;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        try {
            res.bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            // Otherwise a bare "std::bad_alloc" that names no file.
            throw std::runtime_error(file->string() + ": " + std::to_string(static_cast<long long>(size)) +
                                     " bytes are more than the memory left to read it");
        }
        in.read(reinterpret_cast<char*>(res.bytes.data()), size);
        if (!in) return std::nullopt;
    }
    return res;
}

std::vector<std::string> Resources::ListFolder(std::string_view folder) {
    std::vector<std::string> names;
    if (!IsSafeResourcePath(folder)) return names;
    std::error_code ec;
    const std::filesystem::path dir = RootPath() / std::filesystem::path(std::string(folder));
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::filesystem::path& p = it->path();
        const std::string ext = p.extension().string();
        if (std::find(std::begin(kTextExtensions), std::end(kTextExtensions), ext) == std::end(kTextExtensions)) continue;
        names.push_back(p.filename().string());
    }
    // Sorts while the extensions are still there, then cuts them off and puts the folder in front.
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        name = std::string(folder) + "/" + std::filesystem::path(name).stem().string();
    }
    return names;
}

}  // namespace platform
