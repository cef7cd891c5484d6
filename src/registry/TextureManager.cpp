/*
 * Looks up picture files by resource path and keeps one entry per kind and path, with a second map
 * leading from a handed-out pointer back to its kind and path.
 */
#include "registry/TextureManager.h"

#include "platform/Resources.h"

const TextureManager::Texture* TextureManager::LoadTexture(TextureType type, std::string_view path) {
    auto& byPath = textureTypeMap[type];
    if (auto it = byPath.find(path); it != byPath.end()) return it->second.get();
    const auto file = platform::Resources::Find(path);
    if (!file) return nullptr;
    auto texture = std::make_unique<Texture>(Texture{std::string(path), *file});
    // Taken before the move: the Texture keeps its heap address, so this pointer can key texInfo.
    const Texture* result = texture.get();
    byPath.emplace(std::string(path), std::move(texture));
    texInfo[result] = TextureInfo{type, std::string(path)};
    return result;
}

const TextureManager::TextureInfo* TextureManager::FindInfo(const Texture* texture) const {
    auto it = texInfo.find(texture);
    return it == texInfo.end() ? nullptr : &it->second;
}

size_t TextureManager::CachedCount() const { return texInfo.size(); }
