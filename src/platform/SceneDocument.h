#pragma once
// Scene documents: JSON files under resources/scenes/ that describe an object tree with its widget and
// collider components (the schema: resources/scenes/README.md). Parsing makes a template tree.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class GameObject;

// A document that cannot be read: the message names the file and where in it ("scenes/Title.json:
// children[2].components[0]: unknown component type \"labl\"").
class SceneDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits on a document, far above what any scene needs (the largest shipped one is about 20 KB and 12 levels
// deep); they keep a broken or hostile file from exhausting memory or the stack. A document over either is
// refused before any object is made.
inline constexpr size_t kMaxSceneDocumentBytes = 1024 * 1024;
inline constexpr int kMaxSceneDocumentDepth = 64;  // nested JSON arrays and objects

// Builds the template tree of a document. `fileName` is only used in error messages.
std::unique_ptr<GameObject> ParseSceneDocument(std::string_view json, std::string_view fileName);

}  // namespace platform
