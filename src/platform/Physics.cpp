// Collider shapes and the Physics facade; contacts are found by the engine's TriggerSystem.
#include <algorithm>
#include <cmath>

#include "platform/Collider.h"
#include "platform/EngineCore.h"

namespace platform {
namespace {
// The sign is dropped because a mirrored object has a negative scale: (2, -3) gives 3.
float MaxAbsScale(Vec2 s) { return std::max(std::fabs(s.x), std::fabs(s.y)); }
}  // namespace

// ---- Shapes ----

Vec2 CircleCollider::WorldCentre() const { return gameObject().TransformPoint(offset); }
// A circle stays a circle under uneven scale, taking the larger axis: radius 5 at scale (2, -3)
// becomes 15.
float CircleCollider::WorldRadius() const { return radius * MaxAbsScale(gameObject().lossyScale()); }
Rect CircleCollider::WorldBounds() const {
    const Affine2D m = gameObject().worldTransform();
    const Vec2 c = m.Apply(offset);
    const float r = radius * MaxAbsScale(m.Scale());
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}
bool CircleCollider::ContainsPoint(Vec2 p) const {
    const Vec2 d = p - WorldCentre();
    const float r = WorldRadius();
    // Comparing squares spares the square root; a point exactly on the edge counts as inside.
    return d.x * d.x + d.y * d.y <= r * r;
}

Rect BoxCollider::WorldBounds() const {
    const Affine2D m = gameObject().worldTransform();
    const Vec2 c = m.Apply(offset);
    const Vec2 s = m.Scale();
    // Rotation moves the centre through the offset but does not turn the box, which stays
    // axis-aligned. Without fabs a mirrored object would get a negative width and contain no
    // point: size 10 at scale -2 gives 20.
    const float w = std::fabs(size.x * s.x), h = std::fabs(size.y * s.y);
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}
bool BoxCollider::ContainsPoint(Vec2 p) const { return WorldBounds().Contains(p); }

// ---- Facade ----

void Physics::SetLayersMeet(int a, int b, bool meet) { EngineCore::Current().triggers.SetLayersMeet(a, b, meet); }
bool Physics::LayersMeet(int a, int b) { return EngineCore::Current().triggers.LayersMeet(a, b); }
void Physics::SetLayerName(int layer, std::string name) {
    EngineCore::Current().triggers.SetLayerName(layer, std::move(name));
}
int Physics::LayerFromName(std::string_view name) { return EngineCore::Current().triggers.LayerFromName(name); }
Collider* Physics::OverlapPoint(Vec2 world, uint32_t layerMask) {
    return EngineCore::Current().triggers.OverlapPoint(world, layerMask);
}

}  // namespace platform
