#pragma once
// Scene objects: a name, an active flag, a place in a tree, a 2D transform and components.
//
// Objects are either in the scene (made by Scene::CreateObject / Scene::Instantiate; they get lifecycle calls
// and take part in frames) or templates (made by GameObject::CreateTemplate or Resources::LoadTemplate; inert
// data that Scene::Instantiate copies). A parent owns its children; the scene owns its root objects.
// Positions are layout units; rotation is degrees counter-clockwise about the view axis.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

// Pins an object's world position to an edge (or the centre) of the virtual screen, per axis; `offset` is the
// distance from that point in layout units. The engine re-applies it when the screen size changes.
enum class AnchorX : uint8_t { None, Left, Centre, Right };
enum class AnchorY : uint8_t { None, Bottom, Centre, Top };
struct Anchor {
    AnchorX x = AnchorX::None;
    AnchorY y = AnchorY::None;
    Vec2 offset;
    bool Any() const { return x != AnchorX::None || y != AnchorY::None; }
};

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    // A template object, outside the scene, owned by the caller.
    static std::unique_ptr<GameObject> CreateTemplate(std::string name);

    const std::string& name() const { return name_; }
    // Assigns in place: a pooled object renamed on every reuse keeps its buffer and allocates nothing.
    void SetName(std::string_view name) { name_.assign(name.data(), name.size()); }

    // Active flags. SetActive sends OnEnable/OnDisable through the subtree as objects enter or leave the
    // active hierarchy (pre-order), and stops the tasks of components that leave it.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    bool isTemplate() const { return !inScene_; }
    // Marked by Scene::DontDestroyOnLoad on its root: survives Scene::Load.
    bool isPersistent() const;
    // Destroy was called on it or an ancestor; it goes at the end of the frame.
    bool isDestroying() const { return destroyPending_; }
    // Unique per engine run, in creation order (templates: 0).
    uint64_t id() const { return id_; }

    // Tree. SetParent(nullptr) makes it a scene root. keepWorld keeps the world position/rotation/scale,
    // else the local values stay. A template cannot be put under a scene object (use Scene::Instantiate).
    GameObject* parent() const { return parent_; }
    void SetParent(GameObject* parent, bool keepWorld = false);
    size_t childCount() const { return children_.size(); }
    GameObject& child(size_t index) const { return *children_[index]; }
    size_t siblingIndex() const;
    // A descendant by name or path ("Panel/Buttons/Play"), inactive ones included; nullptr when none.
    GameObject* FindChild(std::string_view path) const;
    // The topmost ancestor (itself when a root).
    GameObject& root();

    // Transform, local to the parent.
    Vec2 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec2 p) { localPosition_ = p; }
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    Vec2 localScale() const { return localScale_; }
    void SetLocalScale(Vec2 s) { localScale_ = s; }
    Affine2D localTransform() const { return Affine2D::FromTRS(localPosition_, localRotation_, localScale_); }
    // World (= layout units of the virtual screen).
    Affine2D worldTransform() const;
    Vec2 position() const { return worldTransform().Translation(); }
    void SetPosition(Vec2 world);
    float rotation() const;
    Vec2 lossyScale() const { return worldTransform().Scale(); }
    Vec2 TransformPoint(Vec2 local) const { return worldTransform().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return worldTransform().Inverse().Apply(world); }

    const Anchor& anchor() const { return anchor_; }
    // Sets the anchor and applies it now (scene objects).
    void SetAnchor(const Anchor& anchor);
    // Re-applies the anchor against the current screen (no-op without one).
    void ApplyAnchor();

    // Components. AddComponent on a scene object runs Awake (and OnEnable) at once when the object is active.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    // Takes over an already made component (used when copying).
    Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its descendants in pre-order; inactive ones only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !(inScene_ ? activeInHierarchy_ : activeSelf_)) return nullptr;
        return FindInSubtree<T>(includeInactive);
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !(inScene_ ? activeInHierarchy_ : activeSelf_)) return;
        CollectInSubtree<T>(out, includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    size_t componentCount() const { return components_.size(); }
    Component& component(size_t index) const { return *components_[index]; }

    // A reference that turns null once this object is destroyed.
    WeakRef<GameObject> Weak() const { return {const_cast<GameObject*>(this), life_}; }

private:
    friend class SceneRegistry;
    friend class Component;
    friend class TemplateBuilder;

    // Moving to another parent: this object taken out of `list` (throws when it is not there), and its
    // local transform set so that it keeps `world` under its parent now.
    std::unique_ptr<GameObject> TakeFrom(std::vector<std::unique_ptr<GameObject>>& list);
    void SetLocalFromWorld(const Affine2D& world);
    explicit GameObject(std::string name);
    Component& Attach(std::unique_ptr<Component> component);
    template <typename T>
    T* FindInSubtree(bool includeInactive) const {
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (includeInactive || child->activeSelf_)
                if (T* t = child->FindInSubtree<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void CollectInSubtree(std::vector<T*>& out, bool includeInactive) const {
        GetComponents<T>(out);
        for (const auto& child : children_)
            if (includeInactive || child->activeSelf_) child->CollectInSubtree<T>(out, includeInactive);
    }

    std::string name_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec2 localPosition_;
    float localRotation_ = 0;
    Vec2 localScale_{1, 1};
    Anchor anchor_;
    uint64_t id_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // templates: always false
    bool inScene_ = false;
    bool persistent_ = false;         // on roots only
    bool destroyPending_ = false;
    std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};

template <typename T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

}  // namespace platform
