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
    // A file placed with Place answers for its path before the resources folder is looked at.
    static std::optional<std::filesystem::path> Find(std::string_view path);
    // Lets a file outside the resources folder (a picture the game downloaded into its data folder) answer
    // for a resource path, so sprites can name it like any other. An empty `file` takes the placement back.
    // Pictures already drawn at that path keep their old look until the renderer's cache is dropped: place
    // each download under a path of its own.
    static void Place(std::string_view path, std::filesystem::path file);
    static std::optional<TextResource> LoadText(std::string_view path);
    // Resource paths ("Patterns/forest_l1_wall") of the text files in a folder, by file name.
    static std::vector<std::string> ListFolder(std::string_view folder);

    // The template made from the scene document scenes/<path>.json, parsed once and kept by the current
    // engine (inert: copy it with Scene::Instantiate). nullptr when there is no such document; a malformed one
    // throws SceneDocumentError naming the file.
    static GameObject* LoadTemplate(std::string_view path);
};

}  // namespace platform
