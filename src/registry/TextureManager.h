#pragma once
// The cache of loaded background pictures. A texture here is the picture's resource path and file: the
// headless game needs no pixels, and the desktop renderer rasterises a path once, when it first draws it.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class TextureManager {
public:
    enum class TextureType { UI = 0, BG = 1 };

    struct Texture {
        std::string path;            // resource path, e.g. "BG/bg_sea_01"
        std::filesystem::path file;  // where it was found
    };
    struct TextureInfo {
        TextureType textureType = TextureType::UI;
        std::string texturePath;
    };

    // The texture of that kind at that path, from the cache or loaded and cached; nullptr (nothing cached)
    // when the resource does not exist.
    const Texture* LoadTexture(TextureType type, std::string_view path);
    const TextureInfo* FindInfo(const Texture* texture) const;
    size_t CachedCount() const;

private:
    std::map<TextureType, std::map<std::string, std::unique_ptr<Texture>, std::less<>>> textureTypeMap;
    std::map<const Texture*, TextureInfo> texInfo;
};
