#pragma once
// Trigger contacts (Collider.h): the colliders in the scene, the layer matrix, the sort-and-sweep order kept
// from frame to frame, and the pairs that were touching at the last check. Internal to src/platform/.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Collider.h"
#include "platform/Math.h"

namespace platform {

class TriggerSystem {
public:
    TriggerSystem();

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    // Enabled, on an object active in the hierarchy, and neither it nor its object on the way out.
    static bool Participates(const Collider& collider);

    // Frame phase: finds the overlapping pairs and tells both objects of each pair that began. A pair is told
    // only while both colliders still take part: when an earlier callback of the phase disabled, deactivated
    // or destroyed one of them, the pair is skipped and not counted as touching, so it begins once both take
    // part again while still overlapping.
    void RunContacts();
    Collider* OverlapPoint(Vec2 world, uint32_t layerMask) const;

    void SetLayersMeet(int a, int b, bool meet);
    bool LayersMeet(int a, int b) const { return (layerMeets_[a & 31] >> (b & 31)) & 1u; }
    void SetLayerName(int layer, std::string name) { layerNames_[layer & 31] = std::move(name); }
    int LayerFromName(std::string_view name) const;

private:
    struct ContactPair {
        uint32_t idA, idB;  // idA < idB
        Collider* a;
        Collider* b;
        bool operator<(const ContactPair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
    };
    struct SweepBox {
        float minX, maxX, minY, maxY;
        Collider* collider;
    };

    void UpdateSweep();
    void FindPairs();
    void Deliver();

    std::array<uint32_t, Collider::kLayerCount> layerMeets_;
    std::array<std::string, Collider::kLayerCount> layerNames_;
    uint32_t nextId_ = 1;
    std::vector<Collider*> colliders_;  // creation order
    std::vector<Collider*> sweep_;      // the ones taking part, by left edge
    std::vector<SweepBox> boxes_;       // sweep_ flattened each frame, so the sweep reads memory in a row
    // Sorted: touching at the last check; found this check; began this check; skipped while telling.
    std::vector<ContactPair> contacts_, current_, began_, skipped_;
};

}  // namespace platform
