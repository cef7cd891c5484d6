#include "platform/TriggerSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/GameObject.h"
#include "platform/Guard.h"

namespace platform {
namespace {
bool CircleBox(Vec2 centre, float radius, const Rect& box) {
    const float cx = std::clamp(centre.x, box.x, box.x + box.width);
    const float cy = std::clamp(centre.y, box.y, box.y + box.height);
    const float dx = centre.x - cx, dy = centre.y - cy;
    return dx * dx + dy * dy < radius * radius;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool ShapesMeet(const Collider& a, const Collider& b) {
    const auto* ca = dynamic_cast<const CircleCollider*>(&a);
    const auto* cb = dynamic_cast<const CircleCollider*>(&b);
    if (ca && cb) {
        const Vec2 d = ca->WorldCentre() - cb->WorldCentre();
        const float r = ca->WorldRadius() + cb->WorldRadius();
        return d.x * d.x + d.y * d.y < r * r;
    }
    if (ca) return CircleBox(ca->WorldCentre(), ca->WorldRadius(), b.WorldBounds());
    if (cb) return CircleBox(cb->WorldCentre(), cb->WorldRadius(), a.WorldBounds());
    return Overlap(a.WorldBounds(), b.WorldBounds());
}

// An object's own parts never touch each other.
bool Related(const GameObject& a, const GameObject& b) {
    for (const GameObject* p = &a; p; p = p->parent())
        if (p == &b) return true;
    for (const GameObject* p = b.parent(); p; p = p->parent())
        if (p == &a) return true;
    return false;
}

// Every component of `object` hears that `other` touched it, enabled or not.
void TellObject(GameObject& object, GameObject& other) {
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.component(i);
        Guarded([&] { c.OnTriggerEnter(other); });
    }
}
}  // namespace

TriggerSystem::TriggerSystem() {
    layerMeets_.fill(0xFFFFFFFFu);
    layerNames_[0] = "Default";
}

// ---- Registry ----

void TriggerSystem::Register(Collider& c) {
    c.colliderId_ = nextId_++;
    c.colliderIndex_ = static_cast<int32_t>(colliders_.size());
    colliders_.push_back(&c);
}

void TriggerSystem::Unregister(Collider& c) {
    if (c.colliderIndex_ >= 0) {
        colliders_.erase(colliders_.begin() + c.colliderIndex_);
        for (size_t i = static_cast<size_t>(c.colliderIndex_); i < colliders_.size(); ++i)
            colliders_[i]->colliderIndex_ = static_cast<int32_t>(i);
        c.colliderIndex_ = -1;
    }
    if (c.inSweep_) {
        sweep_.erase(std::remove(sweep_.begin(), sweep_.end(), &c), sweep_.end());
        c.inSweep_ = false;
    }
    std::erase_if(contacts_, [&](const ContactPair& p) { return p.a == &c || p.b == &c; });
}

bool TriggerSystem::Participates(const Collider& c) {
    const GameObject& o = c.gameObject();
    return c.enabled() && !c.destroyPending_ && o.activeInHierarchy() && !o.isDestroying();
}

// ---- Contacts ----

void TriggerSystem::RunContacts() {
    UpdateSweep();
    FindPairs();
    Deliver();
}

// Bounds of every collider taking part, from the transforms the last frame left, in left-edge order.
void TriggerSystem::UpdateSweep() {
    size_t joined = 0;
    for (Collider* c : colliders_) {
        if (!Participates(*c)) {
            c->bounds_ = {};
            continue;
        }
        c->bounds_ = c->WorldBounds();
        if (!c->inSweep_) {
            c->inSweep_ = true;
            sweep_.push_back(c);
            ++joined;
        }
    }
    std::erase_if(sweep_, [](Collider* c) {
        if (Participates(*c)) return false;
        c->inSweep_ = false;
        return true;
    });
    auto before = [](const Collider* a, const Collider* b) {
        return a->bounds_.x != b->bounds_.x ? a->bounds_.x < b->bounds_.x : a->colliderId_ < b->colliderId_;
    };
    if (joined > 32 && joined * 4 > sweep_.size()) {
        // Many newcomers (a scene just built): a full sort beats walking each one into place.
        std::sort(sweep_.begin(), sweep_.end(), before);
    } else {
        // The order barely changes between frames, so an insertion sort on the left edge is close to linear.
        for (size_t i = 1; i < sweep_.size(); ++i) {
            Collider* c = sweep_[i];
            size_t j = i;
            while (j > 0 && before(c, sweep_[j - 1])) {
                sweep_[j] = sweep_[j - 1];
                --j;
            }
            sweep_[j] = c;
        }
    }
    boxes_.clear();
    for (Collider* c : sweep_) {
        const Rect& r = c->bounds_;
        boxes_.push_back({r.x, r.x + r.width, r.y, r.y + r.height, c});
    }
}

// The overlapping pairs of this check (current_), and those that were not touching at the last (began_).
void TriggerSystem::FindPairs() {
    current_.clear();
    const size_t n = boxes_.size();
    for (size_t i = 0; i < n; ++i) {
        const SweepBox& a = boxes_[i];
        for (size_t j = i + 1; j < n && boxes_[j].minX < a.maxX; ++j) {
            const SweepBox& b = boxes_[j];
            if (b.minY >= a.maxY || a.minY >= b.maxY) continue;
            Collider* ca = a.collider;
            Collider* cb = b.collider;
            if (!LayersMeet(ca->layer, cb->layer)) continue;
            if (Related(ca->gameObject(), cb->gameObject())) continue;
            if (!ShapesMeet(*ca, *cb)) continue;
            if (ca->colliderId_ < cb->colliderId_) current_.push_back({ca->colliderId_, cb->colliderId_, ca, cb});
            else current_.push_back({cb->colliderId_, ca->colliderId_, cb, ca});
        }
    }
    std::sort(current_.begin(), current_.end());
    began_.clear();
    std::set_difference(current_.begin(), current_.end(), contacts_.begin(), contacts_.end(), std::back_inserter(began_));
    contacts_.swap(current_);
}

void TriggerSystem::Deliver() {
    // Objects are destroyed only at the end of the frame, so the pointers hold meanwhile. Whether both
    // colliders still take part is asked again before each pair: a callback before it may have turned one
    // off (the shield's hit circle, a bullet back in its pool). Once a pair's telling has begun, both sides
    // hear of it, whatever the first side did.
    skipped_.clear();
    for (size_t p = 0; p < began_.size(); ++p) {
        const ContactPair pair = began_[p];
        if (!Participates(*pair.a) || !Participates(*pair.b)) {
            skipped_.push_back(pair);
            continue;
        }
        GameObject& first = pair.a->gameObject();
        GameObject& second = pair.b->gameObject();
        TellObject(first, second);
        TellObject(second, first);
    }
    // A skipped pair was never told, so it is not touching: were it kept, a collider turned back on before
    // the next check, still overlapping, would never begin that contact.
    if (!skipped_.empty()) {
        std::erase_if(contacts_, [this](const ContactPair& c) {
            return std::binary_search(skipped_.begin(), skipped_.end(), c);
        });
    }
}

Collider* TriggerSystem::OverlapPoint(Vec2 world, uint32_t layerMask) const {
    for (Collider* c : colliders_)
        if (Participates(*c) && ((layerMask >> (c->layer & 31)) & 1u) && c->ContainsPoint(world)) return c;
    return nullptr;
}

// ---- Layers ----

void TriggerSystem::SetLayersMeet(int a, int b, bool meet) {
    a &= 31;
    b &= 31;
    if (meet) {
        layerMeets_[a] |= 1u << b;
        layerMeets_[b] |= 1u << a;
    } else {
        layerMeets_[a] &= ~(1u << b);
        layerMeets_[b] &= ~(1u << a);
    }
}

int TriggerSystem::LayerFromName(std::string_view name) const {
    for (int i = 0; i < Collider::kLayerCount; ++i)
        if (!layerNames_[i].empty() && layerNames_[i] == name) return i;
    return -1;
}

}  // namespace platform
