// Arbitrary bytes as a scene document. A document is either refused with SceneDocumentError or becomes a
// template tree; whatever it becomes must survive being copied into a running scene and torn down.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SceneDocument.h"
#include "platform/headless/HeadlessBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<platform::GameObject> tree;
    try {
        tree = platform::ParseSceneDocument(text, "fuzz.json");
    } catch (const platform::SceneDocumentError&) {
        return 0;
    }
    if (!tree) return 0;
    platform::HeadlessBackend backend;
    platform::Engine engine(backend);
    platform::Scene::Instantiate(*tree);
    backend.Advance(2);
    return 0;
}
