/*
 * Loads a text resource into an asset that holds it until UnloadAsset, and turns a failed load
 * into a GameError.
 */
#include "data/TextFileAsset.h"

#include "base/GameError.h"

TextFileAsset TextFileAsset::Load(std::string_view path) {
    TextFileAsset asset;
    asset.textAsset = platform::Resources::LoadText(path);
    if (!asset.textAsset) {
        // Tells a file that was found but did not load from one that was not found, where the
        // root-based path is shown.
        const auto found = platform::Resources::Find(path);
        const std::string file = found ? found->string() + " cannot be read"
                                       : (platform::Resources::Root() / std::string(path)).string() +
                                             ".csv (or .txt, .json) does not exist";
        throw GameError("Can't read TextAsset File:" + std::string(path) + " (" + file + ")");
    }
    return asset;
}

TextFileAsset TextFileAsset::Load(std::string_view path, std::string_view filename) {
    return Load(std::string(path) + std::string(filename));
}

std::string_view TextFileAsset::text() const { return textAsset ? textAsset->text() : std::string_view(); }

const std::vector<uint8_t>& TextFileAsset::bytes() const {
    // Static, so the reference returned without a resource outlives the call.
    static const std::vector<uint8_t> kNone;
    return textAsset ? textAsset->bytes : kNone;
}

std::string TextFileAsset::filePath() const { return textAsset ? textAsset->file.string() : std::string(); }

// Destroys the vector bytes() referred to, so finish with that reference first.
void TextFileAsset::UnloadAsset() { textAsset.reset(); }
