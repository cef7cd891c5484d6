#pragma once
// One loaded text resource, held only until its records exist.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Resources.h"

class TextFileAsset {
public:
    // Throws GameError("Can't read TextAsset File:<path>") when no resource has that path.
    static TextFileAsset Load(std::string_view path);
    // Load of the two strings joined as they are (no separator).
    static TextFileAsset Load(std::string_view path, std::string_view filename);

    std::string_view text() const;
    const std::vector<uint8_t>& bytes() const;
    // Where the resource was found, for messages.
    std::string filePath() const;
    // Releases the resource; text and bytes are empty afterwards.
    void UnloadAsset();

private:
    std::optional<platform::TextResource> textAsset;
};
