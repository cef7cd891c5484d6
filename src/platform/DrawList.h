#pragma once
// The draw walk: every enabled widget of the active scene, with its world transform, alpha, depths and clip,
// sorted back to front for the backend's renderer. Internal to src/platform/ (Renderer.h has the public
// BuildDrawList). The list's memory is kept from frame to frame.
#include <vector>

#include "platform/Renderer.h"

namespace platform {

class SceneRegistry;

// Fills `out` (cleared first) with the scene's draw list.
void BuildDrawList(const SceneRegistry& scene, std::vector<DrawItem>& out);

class DrawList {
public:
    // Builds this frame's list and hands it to the renderer.
    void Draw(const SceneRegistry& scene, Renderer& renderer, const ScreenInfo& screen);

private:
    std::vector<DrawItem> items_;
};

}  // namespace platform
