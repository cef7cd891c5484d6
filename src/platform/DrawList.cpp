/*
 * Flattens the scene's object tree into a sorted list of widgets and hands it to the renderer. The
 * walk passes transform, alpha, panel depth and clip down by value, so siblings don't affect one
 * another, while one running counter numbers the widgets across all roots. The list is rebuilt on
 * each draw and points at the live widgets.
 */
#include "platform/DrawList.h"

#include <algorithm>

#include "platform/Guard.h"
#include "platform/SceneRegistry.h"
#include "platform/Widgets.h"

namespace platform {

namespace {
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Disjoint windows leave a tiny but non-empty rectangle, so "clip everything" never reads as "no clip".
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 1e-6f, 1e-6f};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The world bounds of a scroll view's window.
Rect WindowBounds(const Affine2D& world, Vec2 size) {
    // Under rotation any corner can be the outermost, so all four are measured. A 200 x 100 window
    // turned by 90 degrees gives bounds 100 wide and 200 high.
    const Vec2 corners[4] = {world.Apply({-size.x * 0.5f, -size.y * 0.5f}), world.Apply({size.x * 0.5f, -size.y * 0.5f}),
                             world.Apply({-size.x * 0.5f, size.y * 0.5f}), world.Apply({size.x * 0.5f, size.y * 0.5f})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void CollectWidgets(const GameObject& o, const Affine2D& parentWorld, float alpha, int panelDepth, Rect clip,
                    uint32_t& order, std::vector<DrawItem>& out) {
    if (!o.activeInHierarchy()) return;
    const Affine2D world = parentWorld * o.localTransform();
    const ScrollView* scroll = nullptr;
    const size_t n = o.componentCount();
    // Alpha multiplies through nested panels but depth is replaced: alpha 0.5 inside 0.5 gives
    // 0.25, while depth 3 inside depth 5 is simply 3.
    if (const Panel* panel = SceneRegistry::PanelOf(o)) {
        alpha *= panel->alpha;
        panelDepth = panel->depth;
    }
    for (size_t i = 0; i < n; ++i) {
        const Component& c = o.component(i);
        if (!c.enabled()) continue;
        const SceneRegistry::Role role = SceneRegistry::RoleOf(c);
        if (role == SceneRegistry::kWidget) {
            const auto& w = static_cast<const Widget&>(c);
            out.push_back({&w, world, w.alpha * w.colour.a * alpha, panelDepth, w.depth, order++, clip});
        } else if (role == SceneRegistry::kScrollView) {
            scroll = static_cast<const ScrollView*>(&c);
        }
    }
    // The scroll view's own widgets (its frame) are not clipped by it; its items are.
    if (scroll) {
        const Rect window = WindowBounds(world, scroll->size);
        // An empty clip means unclipped, as at the roots; intersecting with it would hide
        // everything.
        clip = clip.Empty() ? window : Intersect(clip, window);
    }
    for (size_t i = 0; i < o.childCount(); ++i) CollectWidgets(o.child(i), world, alpha, panelDepth, clip, order, out);
}
}  // namespace

void BuildDrawList(const SceneRegistry& scene, std::vector<DrawItem>& out) {
    out.clear();
    uint32_t order = 0;
    for (const auto& root : scene.roots()) CollectWidgets(*root, Affine2D{}, 1.0f, 0, Rect{}, order, out);
    // Panel depth outranks widget depth: panel 1, widget 0 sorts after panel 0, widget 50. The
    // unique order settles ties, so the unstable std::sort still keeps tree order.
    std::sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order < b.order;
    });
}

void DrawList::Draw(const SceneRegistry& scene, Renderer& renderer, const ScreenInfo& screen) {
    BuildDrawList(scene, items_);
    Guarded([&] { renderer.Draw(items_, screen); });
}

}  // namespace platform
