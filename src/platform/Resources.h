#pragma once
// Resources by path, as the game names them: no extension, '/' between folders.
// "StageSpec_Data" -> <root>/StageSpec_Data.csv, a file in "Patterns" -> Patterns/<name>.txt,
// scene documents -> scenes/<name>.json. The root is the resources folder (`--resources DIR`).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class GameObject;

struct TextResource {
    std::string path;            // the resource path it was loaded by
    std::filesystem::path file;  // where it was found
    std::vector<uint8_t> bytes;  // as stored

    std::string_view text() const {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // The file a resource path names, trying the known text extensions; nullopt when none exists.
    static std::optional<std::filesystem::path> Find(std::string_view path);
    static std::optional<TextResource> LoadText(std::string_view path);
    // Resource paths ("Patterns/forest_l1_wall") of the text files in a folder, by file name.
    static std::vector<std::string> ListFolder(std::string_view folder);

    // The template made from the scene document scenes/<path>.json, parsed once and kept by the current
    // engine (inert: copy it with Scene::Instantiate). nullptr when there is no such document; a malformed one
    // throws SceneDocumentError naming the file.
    static GameObject* LoadTemplate(std::string_view path);
};

}  // namespace platform
