/*
 * Implements the object tree with its transforms and anchors, the component calls that reach the
 * scheduler, and the pointer map used when objects are copied. Changes to scene objects go through
 * the current engine's SceneRegistry, while templates are changed directly and get no callbacks;
 * inScene_ decides which path is taken. Only local transforms are stored, so world values are
 * worked out by walking up the parents at each call. A CloneMap has its own order of use: add the
 * pairs, seal, then look up.
 */
#include "platform/GameObject.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "platform/EngineCore.h"
#include "platform/Screen.h"

namespace platform {

// ---- CloneMap ----

void CloneMap::Add(const void* original, void* copy) { pairs_.emplace_back(original, copy); }

// Find does a binary search, so this must run after the last Add and before the first lookup.
void CloneMap::Seal() { std::sort(pairs_.begin(), pairs_.end()); }

void* CloneMap::Find(const void* original) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<const void*, void*>(original, nullptr),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    // lower_bound stops at the first key not below the wanted one, so an unknown pointer can land
    // on its neighbour. The equality test turns that into nullptr.
    return it != pairs_.end() && it->first == original ? it->second : nullptr;
}

GameObject* CloneMap::Map(const GameObject* original) const {
    if (!original) return nullptr;
    void* found = Find(original);
    // A pointer into the copied tree becomes its copy, and one to something outside keeps its
    // target. A copied button thus refers to its own new panel but still to the same shared object
    // elsewhere.
    return found ? static_cast<GameObject*>(found) : const_cast<GameObject*>(original);
}

Component* CloneMap::MapComponent(const Component* original) const {
    if (!original) return nullptr;
    void* found = Find(original);
    // The map holds void pointers, so the copy must have been added as a Component*, not as a
    // pointer to a derived class, whose address may differ.
    return found ? static_cast<Component*>(found) : const_cast<Component*>(original);
}

// ---- Component ----

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // In the scene the registry makes the change; on a template or an unattached component only
    // the flag is set.
    if (owner_ && owner_->inScene_) {
        EngineCore::Current().scene.SetEnabled(*this, enabled);
    } else {
        enabled_ = enabled;
    }
}

// False without an owner, and false on templates, whose activeInHierarchy_ is never set.
bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy_; }

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // If demangling fails, the raw type name is used. The text is copied here because the
    // demangled buffer comes from malloc and is freed below; free accepts null.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

void Component::Invoke(std::string_view name, double seconds, std::function<void()> fn) {
    // Throws when no engine exists, as StartTask does. The cancel, stop and query calls below do
    // nothing or return false instead, so they can be used after the engine is gone.
    EngineCore::Current().scheduler.Invoke(*this, name, seconds, std::move(fn));
}
void Component::CancelInvoke(std::string_view name) {
    if (auto* core = EngineCore::TryCurrent()) core->scheduler.CancelInvoke(*this, name, false);
}
void Component::CancelInvoke() {
    if (auto* core = EngineCore::TryCurrent()) core->scheduler.CancelInvoke(*this, {}, true);
}
bool Component::IsInvoking(std::string_view name) const {
    auto* core = EngineCore::TryCurrent();
    return core && core->scheduler.IsInvoking(*this, name, false);
}
bool Component::IsInvoking() const {
    auto* core = EngineCore::TryCurrent();
    return core && core->scheduler.IsInvoking(*this, {}, true);
}

TaskHandle Component::StartTask(Task task) { return EngineCore::Current().scheduler.StartTask(*this, std::move(task)); }
void Component::StopTask(TaskHandle handle) {
    // The handle alone names the task; this component's ownership of it is not checked here.
    if (auto* core = EngineCore::TryCurrent()) core->scheduler.StopTask(handle);
}
void Component::StopAllTasks() {
    if (auto* core = EngineCore::TryCurrent()) core->scheduler.StopTasksOf(*this);
}
bool Component::IsTaskRunning(TaskHandle handle) const {
    auto* core = EngineCore::TryCurrent();
    return core && core->scheduler.IsTaskRunning(handle);
}

// ---- GameObject ----

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so nothing outlives what it points at.
    children_.clear();
    components_.clear();
}

std::unique_ptr<GameObject> GameObject::CreateTemplate(std::string name) {
    // Uses new directly because the constructor is private and make_unique cannot reach it.
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // The object is active only if its parent is too: switching on a child of an inactive parent
    // sets activeSelf_ but leaves it inactive in the hierarchy. A root has no parent to wait for,
    // hence true.
    if (inScene_) EngineCore::Current().scene.RefreshActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
}

bool GameObject::isPersistent() const {
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    // The flag is kept on roots, so an object gains or loses persistence when it moves to another
    // tree.
    return o->persistent_;
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so putting an object under itself is refused as well. A
    // cycle would make every walk up the parents endless.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) throw std::logic_error("SetParent: \"" + name_ + "\" cannot go under its own descendant");
    if (parent && parent->inScene_ != inScene_)
        throw std::logic_error("SetParent: \"" + name_ + "\" and \"" + parent->name_ +
                               "\" are not both in the scene (copy a template with Scene::Instantiate)");
    if (!inScene_) {
        // Inside a template tree only: a template root is owned by whoever holds it.
        if (!parent_ || !parent) throw std::logic_error("SetParent: \"" + name_ + "\" is a template root or would become one");
        // Read before parent_ changes, because worldTransform follows the parent links.
        const Affine2D world = keepWorld ? worldTransform() : Affine2D{};
        // Ownership passes straight from the old list to the new one, where the object becomes the
        // last child. If TakeFrom throws, the tree is unchanged.
        parent->children_.push_back(TakeFrom(parent_->children_));
        parent_ = parent;
        if (keepWorld) SetLocalFromWorld(world);
        return;
    }
    EngineCore::Current().scene.Reparent(*this, parent, keepWorld);
}

std::unique_ptr<GameObject> GameObject::TakeFrom(std::vector<std::unique_ptr<GameObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
    if (it == list.end()) throw std::logic_error("SetParent: \"" + name_ + "\" is not where it should be");
    // Moved out before the erase; erasing the owning entry first would destroy this object. The
    // other siblings keep their order.
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    return self;
}

void GameObject::SetLocalFromWorld(const Affine2D& world) {
    // World is parent times local, so local is the parent's inverse times world. Under an
    // unrotated parent at (10, 0) with scale 2, world (14, 0) gives local (2, 0). parent_ must
    // already be the new parent. Only position, rotation and scale are stored, so a shear is not
    // kept.
    const Affine2D local = parent_ ? parent_->worldTransform().Inverse() * world : world;
    localPosition_ = local.Translation();
    localRotation_ = local.RotationDegrees();
    localScale_ = local.Scale();
}

size_t GameObject::siblingIndex() const {
    if (!parent_) {
        // Roots are looked up in the scene's list. A template root is not in it and gets 0, as
        // does any root when there is no engine.
        if (auto* core = EngineCore::TryCurrent()) {
            const auto& roots = core->scene.roots();
            for (size_t i = 0; i < roots.size(); ++i)
                if (roots[i].get() == this) return i;
        }
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        // Each step takes the text up to the next slash: "Panel/Buttons" looks for "Panel" among
        // the direct children, then for "Buttons" among that child's. The last part has no slash,
        // and substr takes the whole rest.
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& c : current->children_)
            if (c->name_ == part) {
                // The first child of that name is taken for good: if the rest of the path fails
                // below it, a later sibling with the same name is not tried.
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves the starting object, and that counts as not found.
    return current == this ? nullptr : const_cast<GameObject*>(current);
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

Affine2D GameObject::worldTransform() const {
    Affine2D m = localTransform();
    // Each ancestor multiplies from the left, so a point goes through the object's own transform
    // first and the root's last.
    for (const GameObject* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
    return m;
}

void GameObject::SetPosition(Vec2 world) {
    localPosition_ = parent_ ? parent_->worldTransform().Inverse().Apply(world) : world;
}

float GameObject::rotation() const {
    float r = localRotation_;
    // Angles are added without wrapping: 270 under 180 gives 450, not 90.
    for (const GameObject* p = parent_; p; p = p->parent_) r += p->localRotation_;
    return r;
}

void GameObject::SetAnchor(const Anchor& anchor) {
    anchor_ = anchor;
    ApplyAnchor();
}

void GameObject::ApplyAnchor() {
    if (!anchor_.Any() || !inScene_) return;
    const Vec2 layout = Screen::LayoutSize();
    // Starts from the current position, so an axis without an anchor stays where it is.
    Vec2 world = position();
    switch (anchor_.x) {
    case AnchorX::None: break;
    // The layout's origin is its centre. With a layout 1000 wide, Left with offset 20 gives -480,
    // while staying 20 inside the right edge takes Right with offset -20, giving 480.
    case AnchorX::Left: world.x = -layout.x * 0.5f + anchor_.offset.x; break;
    case AnchorX::Centre: world.x = anchor_.offset.x; break;
    case AnchorX::Right: world.x = layout.x * 0.5f + anchor_.offset.x; break;
    }
    switch (anchor_.y) {
    case AnchorY::None: break;
    case AnchorY::Bottom: world.y = -layout.y * 0.5f + anchor_.offset.y; break;
    case AnchorY::Centre: world.y = anchor_.offset.y; break;
    case AnchorY::Top: world.y = layout.y * 0.5f + anchor_.offset.y; break;
    }
    SetPosition(world);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("AddComponent: no component");
    if (component->owner_) throw std::logic_error("AddComponent: the component already belongs to an object");
    Component& ref = *component;
    ref.owner_ = this;
    // Owner and list entry are set before any callback, so Awake can already find its object and
    // sibling components. The reference stays valid because only the pointer moves, not the
    // component.
    components_.push_back(std::move(component));
    if (inScene_) {
        EngineCore::Current().scene.Register(ref);
        // On an inactive object neither Awake nor OnEnable runs here.
        if (activeInHierarchy_) {
            ref.awoken_ = true;
            Guarded([&] { ref.Awake(); });
            // Checked again after Awake, which may have disabled the component, deactivated the
            // object or asked for destruction. enableDelivered_ prevents a second OnEnable if
            // Awake already caused one.
            if (ref.enabled_ && activeInHierarchy_ && !ref.enableDelivered_ && !ref.destroyPending_) {
                ref.enableDelivered_ = true;
                Guarded([&] { ref.OnEnable(); });
            }
        }
    }
    return ref;
}

}  // namespace platform
