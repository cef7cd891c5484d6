#pragma once
// The drawing side of the backend boundary. Once per frame, in the "draw" phase, the engine walks the scene
// (active objects only, pre-order), gathers every enabled widget into a draw list in back-to-front order and
// hands it to the backend's Renderer. Headless has no renderer, and the walk is skipped.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Math.h"
#include "platform/Screen.h"

namespace platform {

class Widget;

struct DrawItem {
    const Widget* widget = nullptr;  // kind() says which widget type it is
    Affine2D world;                  // the widget's object to layout units (virtual screen)
    float alpha = 1;                 // widget alpha × colour alpha × ancestor panel alphas
    int panelDepth = 0;              // depth of the nearest ancestor Panel (0 when none)
    int depth = 0;                   // the widget's own depth
    uint32_t order = 0;              // pre-order position in the walk
    // Draw only inside this rectangle (layout units, axis aligned): the window of the scroll views around the
    // widget. Empty = no clipping.
    Rect clip;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // `items` is sorted back to front; layout units map to pixels through `screen` (1024 units across).
    virtual void Draw(std::span<const DrawItem> items, const ScreenInfo& screen) = 0;
};

// Fills `out` (cleared first) with the current scene's draw list, sorted back to front. Reuses out's memory.
void BuildDrawList(std::vector<DrawItem>& out);

}  // namespace platform
