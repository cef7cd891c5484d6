#pragma once
// Triggers: circle and box colliders with a layer. Once per frame, right after input and before Update, the
// engine finds the pairs of colliders that overlap, using the positions objects had at the end of the last
// frame, and for every pair that did not overlap in the previous check calls OnTriggerEnter(other) on every
// component of both objects: first those of the earlier-made collider's object, then the other's. Pairs are
// handled in the order of their colliders' creation. A collider takes part while it is enabled and its object
// active in the hierarchy; one that leaves and comes back while overlapping begins a new contact. A pair is
// told only if both colliders still take part when its turn comes: when an earlier callback in the same
// phase disabled, deactivated or destroyed one of them, the pair is not told and does not count as touching,
// so it begins when both take part again while still overlapping. Once a pair is being told, both objects
// hear of it. An object's own parts never meet: colliders on one object, or on an object and its
// descendants, are not paired.
//
// Shapes follow the object's world position and scale (circles by the larger scale axis); boxes stay axis
// aligned whatever the rotation. Touching edges do not overlap. Broad phase: sort and sweep along x.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class Collider : public Component {
public:
    static constexpr int kLayerCount = 32;

    Vec2 offset;    // local units, from the object's origin
    int layer = 0;  // 0..31

    // World-space bounds and point test, from the object's current transform.
    virtual Rect WorldBounds() const = 0;
    virtual bool ContainsPoint(Vec2 world) const = 0;
    // Unique per engine run, in creation order (0 on templates).
    uint32_t colliderId() const { return colliderId_; }

private:
    friend class TriggerSystem;
    uint32_t colliderId_ = 0;
    int32_t colliderIndex_ = -1;  // slot in the engine's collider list
    bool inSweep_ = false;        // in the engine's sweep order
    Rect bounds_;                 // world bounds at this frame's contact check
};

class CircleCollider final : public Cloneable<CircleCollider, Collider> {
public:
    std::string TypeName() const override { return "CircleCollider"; }
    float radius = 50;  // local units
    Vec2 WorldCentre() const;
    float WorldRadius() const;
    Rect WorldBounds() const override;
    bool ContainsPoint(Vec2 world) const override;
};

class BoxCollider final : public Cloneable<BoxCollider, Collider> {
public:
    std::string TypeName() const override { return "BoxCollider"; }
    Vec2 size{100, 100};  // local units, centred on offset
    Rect WorldBounds() const override;
    bool ContainsPoint(Vec2 world) const override;
};

class Physics {
public:
    // The layer matrix: whether colliders of the two layers meet (all pairs do by default). Symmetric.
    static void SetLayersMeet(int layerA, int layerB, bool meet);
    static bool LayersMeet(int layerA, int layerB);
    // Layer names for scene documents ("layer": "Magnet"); set them before loading documents that use them.
    static void SetLayerName(int layer, std::string name);
    // -1 when no layer has the name.
    static int LayerFromName(std::string_view name);
    // The earliest-made collider that takes part in contacts, contains the point (current positions) and whose
    // layer is in the mask; nullptr when none.
    static Collider* OverlapPoint(Vec2 world, uint32_t layerMask = 0xFFFFFFFFu);
};

}  // namespace platform
