#pragma once
// Screen size in pixels, the safe area, and the virtual screen in layout units: 1024 wide, height from the
// aspect ratio, origin at the centre, y up.
#include "platform/Math.h"

namespace platform {

struct ScreenInfo {
    int width = 1080;   // pixels
    int height = 1920;  // pixels
    // Pixels, origin bottom-left; an empty rectangle means the whole screen.
    Rect safeArea;
};

class Screen {
public:
    static constexpr float kLayoutWidth = 1024.0f;

    static int width();
    static int height();
    // The safe area in pixels (the whole screen when the backend reports none).
    static Rect safeArea();
    // (1024, 1024 × height ÷ width).
    static Vec2 LayoutSize();
    static Vec2 ViewportToLayout(Vec2 viewport);
    static Vec2 LayoutToViewport(Vec2 layout);
};

}  // namespace platform
