/*
 * Keeps the live scene as a forest of objects under roots_, plus components_, a flat list the
 * frame passes walk instead of the tree. Objects enter through CreateObject or Instantiate, and
 * RefreshActive then switches them on and delivers Awake and OnEnable. Destroy only marks and
 * queues; RunDestroys does the teardown and any requested scene load. It must run outside
 * RunUpdate and RunLateUpdate, because it ends by compacting components_, whose indices those
 * passes rely on. Callbacks may change the scene at any point, so the flag for a callback is set
 * before the call it stands for.
 */
#include "platform/SceneRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Collider.h"
#include "platform/Guard.h"
#include "platform/Log.h"
#include "platform/Widgets.h"

namespace platform {

SceneRegistry::SceneRegistry(Listener& listener) : listener_(listener) {
    // Room for a typical scene, so the first frames do not grow these.
    components_.reserve(1024);
    componentLive_.reserve(1024);
    objectBatch_.reserve(64);
    pendingObjects_.reserve(64);
}

// Returns the first enabled panel, or null. The static_cast relies on Register, which gives the
// role kPanel only to a component that passed the dynamic_cast to Panel.
const Panel* SceneRegistry::PanelOf(const GameObject& o) {
    for (size_t i = 0; i < o.componentCount(); ++i) {
        const Component& c = o.component(i);
        if (RoleOf(c) == kPanel && c.enabled()) return &static_cast<const Panel&>(c);
    }
    return nullptr;
}

// ---- Frame passes ----

// The live flag only lets a pass skip a component cheaply; the full condition is still checked on the
// component itself, since a callback earlier in the pass may have changed it.
void SceneRegistry::RunUpdate() {
    // The count is taken once: components registered by a callback land past n and wait for the
    // next pass. Indexing also survives the reallocation such an append can cause.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!componentLive_[i]) continue;
        Component* c = components_[i];
        // Start runs once, on the first pass that finds the component enabled and active. The null
        // test covers slots that Unregister emptied.
        if (c && !c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) {
            c->started_ = true;
            Guarded([&] { c->Start(); });
        }
    }
    // A second loop, so every Start of this pass has run before the first Update; a component
    // started above gets its first Update in the same frame.
    for (size_t i = 0; i < n; ++i) {
        if (!componentLive_[i]) continue;
        Component* c = components_[i];
        if (c && c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) Guarded([&] { c->Update(); });
    }
}

void SceneRegistry::RunLateUpdate() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!componentLive_[i]) continue;
        Component* c = components_[i];
        // Nothing is started here: a component that became active after RunUpdate has started_
        // unset and is passed over until the next RunUpdate.
        if (c && c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) Guarded([&] { c->LateUpdate(); });
    }
}

void SceneRegistry::RunDestroys() {
    FlushDestroys();
    if (loadRequested_) LoadRequested();
}

// Only records the wish, so it can be called from a callback. A later request before the load
// replaces the earlier path, and an empty path unloads the scene without loading another.
void SceneRegistry::RequestLoad(std::string_view documentPath) {
    loadRequested_ = true;
    loadPath_ = std::string(documentPath);
}

void SceneRegistry::LoadRequested() {
    loadRequested_ = false;
    // Destroy marks and queues but leaves roots_ as it is, so this loop can iterate it directly;
    // the flush below does the removal.
    for (auto& root : roots_)
        if (!root->persistent_) Destroy(*root);
    FlushDestroys();
    if (loadPath_.empty()) return;
    // The path is moved to a local and the member cleared before anything is instantiated, so a
    // RequestLoad made in an Awake of the new scene is kept for the next RunDestroys.
    const std::string path = std::move(loadPath_);
    loadPath_.clear();
    Guarded([&] {
        if (GameObject* t = LoadTemplate(path)) Instantiate(*t, nullptr);
        else LogMessage(LogType::Error, "Scene::Load: no scene document \"" + path + "\"");
    });
}

// Tears down at once, last root first, without going through the queues. Looping until roots_ is
// empty also catches roots that an OnDestroy creates. Templates go last.
void SceneRegistry::DestroyAll() {
    while (!roots_.empty()) DestroyNow(*roots_.back());
    pendingObjects_.clear();
    pendingComponents_.clear();
    templates_.clear();
}

void SceneRegistry::ApplyAllAnchors() {
    for (size_t i = 0; i < roots_.size(); ++i) ApplyAnchorsIn(*roots_[i]);
}

// ---- Registry ----


void SceneRegistry::Register(Component& c) {
    // The index is the component's slot in components_ and componentLive_, which must always grow
    // together; SyncLive needs it set before it is called.
    c.registryIndex_ = static_cast<int32_t>(components_.size());
    components_.push_back(&c);
    componentLive_.push_back(0);
    SyncLive(c);
    // The last matching test wins: a component that passes both the Widget and the Button test
    // ends as kButton. The role is settled before the listener hears of the component.
    c.engineRole_ = kOther;
    if (dynamic_cast<Widget*>(&c)) c.engineRole_ = kWidget;
    else if (dynamic_cast<Panel*>(&c)) c.engineRole_ = kPanel;
    else if (dynamic_cast<ScrollView*>(&c)) c.engineRole_ = kScrollView;
    if (dynamic_cast<Collider*>(&c)) c.engineRole_ = kCollider;
    if (dynamic_cast<Button*>(&c)) c.engineRole_ = kButton;
    listener_.ComponentJoined(c, RoleOf(c));
}

void SceneRegistry::Unregister(Component& c) {
    if (c.registryIndex_ >= 0 && static_cast<size_t>(c.registryIndex_) < components_.size() &&
        components_[c.registryIndex_] == &c) {
        // The slot is emptied, not erased, since erasing would shift the components behind it
        // under a running pass and make their registryIndex_ wrong.
        components_[c.registryIndex_] = nullptr;
        componentLive_[c.registryIndex_] = 0;
        componentsHaveHoles_ = true;
    }
    // With -1 a later SyncLive does nothing, so it cannot write to a slot that now belongs to
    // another component.
    c.registryIndex_ = -1;
    listener_.ComponentLeft(c, RoleOf(c));
}

// Closes the holes and keeps the order: [A, null, B] becomes [A, B], with B's index going from 2
// to 1. As out never passes i, no slot is overwritten before it has been read.
void SceneRegistry::CompactComponents() {
    if (!componentsHaveHoles_) return;
    size_t out = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (Component* c = components_[i]) {
            c->registryIndex_ = static_cast<int32_t>(out);
            componentLive_[out] = componentLive_[i];
            components_[out++] = c;
        }
    }
    components_.resize(out);
    componentLive_.resize(out);
    componentsHaveHoles_ = false;
}

// Must be called after each change to enabled_ or activeInHierarchy_: a flag left at 0 would make
// the passes skip a component that should run.
void SceneRegistry::SyncLive(const Component& c) {
    if (c.registryIndex_ < 0) return;
    componentLive_[static_cast<size_t>(c.registryIndex_)] = c.enabled_ && c.owner_ && c.owner_->activeInHierarchy_;
}

GameObject& SceneRegistry::CreateObject(std::string name, GameObject* parent) {
    if (parent && !parent->inScene_) throw std::logic_error("CreateObject: the parent \"" + parent->name() + "\" is a template");
    std::unique_ptr<GameObject> obj(new GameObject(std::move(name)));
    GameObject& ref = *obj;
    ref.inScene_ = true;
    ref.id_ = nextObjectId_++;
    ref.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(obj));
    else roots_.push_back(std::move(obj));
    // There are no components yet, so this only works out the active flag. It is false under an
    // inactive parent.
    RefreshActive(ref, parent ? parent->activeInHierarchy_ : true);
    return ref;
}

// Recomputes whether an object is active and delivers the callbacks that follow. An unchanged
// result ends the walk, as nothing below can differ: a child with activeSelf_ false stays inactive
// when its parent turns on, and its subtree is not visited.
void SceneRegistry::RefreshActive(GameObject& o, bool parentActive) {
    const bool now = parentActive && o.activeSelf_ && !o.destroyPending_;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    // All live flags are brought up to date before the first callback, which may already look at
    // or change the other components.
    for (const auto& c : o.components_) SyncLive(*c);
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // A component queued for destruction gets no Awake or OnEnable any more; an OnDisable
        // still owed to it is delivered by DestroyComponentNow.
        if (c->destroyPending_) continue;
        if (now) {
            if (!o.activeInHierarchy_) break;  // a callback deactivated it again
            // Awake comes once and before OnEnable, even for a disabled component; only OnEnable
            // depends on enabled_.
            if (!c->awoken_) {
                c->awoken_ = true;
                Guarded([&] { c->Awake(); });
            }
            // Checked again because Awake may have disabled the component or deactivated the
            // object. If Awake called SetEnabled(true), OnEnable has already been delivered and
            // enableDelivered_ prevents a second one.
            if (c->enabled_ && !c->enableDelivered_ && o.activeInHierarchy_) {
                c->enableDelivered_ = true;
                Guarded([&] { c->OnEnable(); });
            }
        } else if (c->enableDelivered_) {
            c->enableDelivered_ = false;
            listener_.ComponentStopped(*c);
            Guarded([&] { c->OnDisable(); });
        }
    }
    // Passes the object's current flag, not now, since a callback above may have changed it.
    for (size_t i = 0; i < o.children_.size(); ++i) RefreshActive(*o.children_[i], o.activeInHierarchy_);
}

void SceneRegistry::SetEnabled(Component& c, bool enabled) {
    c.enabled_ = enabled;
    SyncLive(c);
    // While the object is inactive or the component not yet awake, only the flag is stored;
    // RefreshActive delivers OnEnable later. enableDelivered_ keeps OnEnable and OnDisable
    // strictly paired, so setting the same value twice calls nothing.
    if (!c.owner_->activeInHierarchy_ || !c.awoken_ || c.destroyPending_) return;
    if (enabled && !c.enableDelivered_) {
        c.enableDelivered_ = true;
        Guarded([&] { c.OnEnable(); });
    } else if (!enabled && c.enableDelivered_) {
        c.enableDelivered_ = false;
        listener_.ComponentStopped(c);
        Guarded([&] { c.OnDisable(); });
    }
}

// The new parent must not be o itself or lie inside it, or the subtree would own itself. The world
// transform is read before the move and turned back into a local one once parent_ is the new
// parent.
void SceneRegistry::Reparent(GameObject& o, GameObject* parent, bool keepWorld) {
    const Affine2D world = keepWorld ? o.worldTransform() : Affine2D{};
    std::unique_ptr<GameObject> self = o.TakeFrom(o.parent_ ? o.parent_->children_ : roots_);
    o.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(self));
    else roots_.push_back(std::move(self));
    if (keepWorld) o.SetLocalFromWorld(world);
    // Taken out from under an object on its way out: it stays, unless it was destroyed itself.
    if (o.destroyPending_ && !(parent && parent->destroyPending_)) {
        // Destroy marks a whole subtree but queues only the object it was called on. After
        // Destroy(A), its child B is marked but not queued, so moving B out to the roots finds no
        // entry and clears the marks on B and below.
        const bool itself = std::any_of(pendingObjects_.begin(), pendingObjects_.end(),
                                        [&](const WeakRef<GameObject>& r) { return r.Get() == &o; });
        if (!itself) {
            struct Clear {
                static void Run(GameObject& g) {
                    g.destroyPending_ = false;
                    for (auto& c : g.children_) Run(*c);
                }
            };
            Clear::Run(o);
        }
    }
    // A live object moved under a dying one shares its fate. The mark set here makes the
    // RefreshActive below deactivate it right away.
    if (parent && parent->destroyPending_ && !o.destroyPending_) Destroy(o);
    RefreshActive(o, parent ? parent->activeInHierarchy_ : true);
}

void SceneRegistry::ApplyAnchorsIn(GameObject& o) {
    o.ApplyAnchor();
    for (size_t i = 0; i < o.children_.size(); ++i) ApplyAnchorsIn(*o.children_[i]);
}

// The flag goes on the root because LoadRequested looks only at roots: marking any object keeps
// its whole tree across loads.
void SceneRegistry::MarkPersistent(GameObject& o) { o.root().persistent_ = true; }

GameObject* SceneRegistry::Find(std::string_view nameOrPath, bool includeInactive) const {
    if (nameOrPath.empty()) return nullptr;
    auto visible = [&](const GameObject& o) { return includeInactive || o.activeInHierarchy_; };
    if (nameOrPath.find('/') != std::string_view::npos) {
        // "Menu/Panel/Ok" splits into the root name "Menu" and the rest "Panel/Ok". Roots may
        // share a name, so a failed search goes on to the next match.
        const size_t slash = nameOrPath.find('/');
        const std::string_view first = nameOrPath.substr(0, slash);
        for (auto& root : roots_) {
            if (root->name_ != first) continue;
            GameObject* found = root->FindChild(nameOrPath.substr(slash + 1));
            if (found && visible(*found) && !found->destroyPending_) return found;
        }
        return nullptr;
    }
    // Pre-order over the roots, in creation order.
    struct Walker {
        static GameObject* Walk(GameObject& o, std::string_view name, bool includeInactive) {
            // An inactive object cuts off its whole subtree, since nothing below it can be active.
            if (!includeInactive && !o.activeInHierarchy()) return nullptr;
            if (o.name() == name && !o.isDestroying()) return &o;
            for (size_t i = 0; i < o.childCount(); ++i)
                if (GameObject* f = Walk(o.child(i), name, includeInactive)) return f;
            return nullptr;
        }
    };
    for (auto& root : roots_)
        if (GameObject* f = Walker::Walk(*root, nameOrPath, includeInactive)) return f;
    return nullptr;
}

// ---- Scene: copying ----

std::unique_ptr<GameObject> SceneRegistry::CopyTree(const GameObject& original, CloneMap& map, std::vector<Component*>& copies) {
    std::unique_ptr<GameObject> copy(new GameObject(original.name_));
    copy->localPosition_ = original.localPosition_;
    copy->localRotation_ = original.localRotation_;
    copy->localScale_ = original.localScale_;
    copy->anchor_ = original.anchor_;
    copy->activeSelf_ = original.activeSelf_;
    map.Add(&original, copy.get());
    for (const auto& c : original.components_) {
        if (c->destroyPending_) continue;
        std::unique_ptr<Component> clone;
        Guarded([&] { clone = c->Clone(); });
        if (!clone) {
            LogMessage(LogType::Warning, "Instantiate: a " + c->TypeName() + " on \"" + original.name_ +
                                             "\" cannot be copied and is left out of the copy");
            continue;
        }
        clone->owner_ = copy.get();
        map.Add(c.get(), clone.get());
        copies.push_back(clone.get());
        copy->components_.push_back(std::move(clone));
    }
    for (const auto& child : original.children_) {
        if (child->destroyPending_) continue;
        std::unique_ptr<GameObject> childCopy = CopyTree(*child, map, copies);
        childCopy->parent_ = copy.get();
        copy->children_.push_back(std::move(childCopy));
    }
    return copy;
}

// Gives ids and registers the whole subtree before any Awake runs, so an Awake can already find
// its siblings and children in the scene.
void SceneRegistry::EnterScene(GameObject& o) {
    o.inScene_ = true;
    o.id_ = nextObjectId_++;
    for (auto& c : o.components_) Register(*c);
    for (auto& child : o.children_) EnterScene(*child);
}

GameObject& SceneRegistry::Instantiate(const GameObject& original, GameObject* parent) {
    if (parent && !parent->inScene_) throw std::logic_error("Instantiate: the parent \"" + parent->name() + "\" is a template");
    CloneMap map;
    std::vector<Component*> copies;
    std::unique_ptr<GameObject> copy = CopyTree(original, map, copies);
    map.Seal();
    // References are remapped only after the full tree is copied, because a component may refer to
    // an object that is copied after it.
    for (Component* c : copies) Guarded([&] { c->RemapReferences(map); });
    GameObject& ref = *copy;
    ref.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(copy));
    else roots_.push_back(std::move(copy));
    EnterScene(ref);
    ApplyAnchorsIn(ref);
    // Comes last, as it runs Awake and OnEnable: by then the copy is linked to its parent,
    // registered and anchored.
    RefreshActive(ref, parent ? parent->activeInHierarchy_ : true);
    return ref;
}

// ---- Scene: destroying ----

void SceneRegistry::Destroy(GameObject& o) {
    if (!o.inScene_) {
        LogMessage(LogType::Warning, "Destroy: \"" + o.name() + "\" is a template, not a scene object");
        return;
    }
    // A second call, or one on a descendant of a marked object, adds nothing to the queue. Until
    // the flush the object stays in the tree and its components can still be updated.
    if (o.destroyPending_) return;
    struct Mark {
        static void Run(GameObject& g) {
            g.destroyPending_ = true;
            for (auto& c : g.children_) Run(*c);
        }
    };
    Mark::Run(o);
    pendingObjects_.push_back(o.Weak());
}

void SceneRegistry::Destroy(Component& c) {
    if (!c.owner_ || !c.owner_->inScene_ || c.destroyPending_) return;
    c.destroyPending_ = true;
    pendingComponents_.push_back(c.WeakSelf());
}

// Unlike RefreshActive, it visits every child even if this object was already inactive, and never
// delivers Awake or OnEnable.
void SceneRegistry::DisableSubtree(GameObject& o) {
    const bool was = o.activeInHierarchy_;
    o.activeInHierarchy_ = false;
    for (const auto& c : o.components_) SyncLive(*c);
    if (was) {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            if (c->enableDelivered_) {
                c->enableDelivered_ = false;
                listener_.ComponentStopped(*c);
                Guarded([&] { c->OnDisable(); });
            }
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) DisableSubtree(*o.children_[i]);
}

void SceneRegistry::DestroySubtreeCallbacks(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Only a component that had its Awake gets OnDestroy. The flag is cleared first so that
        // nested destruction cannot deliver it twice.
        if (c->awoken_) {
            c->awoken_ = false;
            Guarded([&] { c->OnDestroy(); });
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) DestroySubtreeCallbacks(*o.children_[i]);
}

void SceneRegistry::CleanupSubtree(GameObject& o) {
    for (auto& c : o.components_) {
        Unregister(*c);
        c->life_.reset();
    }
    listener_.ObjectLeft(o);
    for (auto& child : o.children_) CleanupSubtree(*child);
    o.life_.reset();
}

void SceneRegistry::DestroyNow(GameObject& o) {
    // The order matters: the whole subtree gets OnDisable, then OnDestroy, while every object in
    // it still exists; only then is it unregistered and freed. The mark makes a Destroy(o) from
    // one of these callbacks return at once.
    o.destroyPending_ = true;
    DisableSubtree(o);
    DestroySubtreeCallbacks(o);
    CleanupSubtree(o);
    // The owning list is looked up after the callbacks, since they may have moved the object or
    // changed its siblings. The object leaves the list before it is deleted.
    std::vector<std::unique_ptr<GameObject>>& from = o.parent_ ? o.parent_->children_ : roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& c) { return c.get() == &o; });
    if (it != from.end()) {
        std::unique_ptr<GameObject> doomed = std::move(*it);
        from.erase(it);
        doomed.reset();
    }
}

void SceneRegistry::DestroyComponentNow(Component& c) {
    GameObject& o = *c.owner_;
    if (c.enableDelivered_) {
        c.enableDelivered_ = false;
        listener_.ComponentStopped(c);
        Guarded([&] { c.OnDisable(); });
    }
    if (c.awoken_) {
        c.awoken_ = false;
        Guarded([&] { c.OnDestroy(); });
    }
    Unregister(c);
    c.life_.reset();
    // Searched only now, because the callbacks above may have added or removed components and
    // shifted positions.
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void SceneRegistry::FlushDestroys() {
    // Destroying may ask for more destroying (OnDestroy of a manager clearing its objects): go until none is left.
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        // Swapping gives the loop a batch that callbacks cannot grow: what an OnDestroy queues
        // lands in the emptied pending list and is handled in the next round. Components go before
        // objects.
        componentBatch_.swap(pendingComponents_);
        for (auto& ref : componentBatch_)
            if (Component* c = ref.Get()) DestroyComponentNow(*c);
        componentBatch_.clear();
        objectBatch_.swap(pendingObjects_);
        // An entry can be gone already, for example a child queued on its own whose parent was
        // destroyed earlier in the batch; Get then yields null.
        for (auto& ref : objectBatch_)
            if (GameObject* o = ref.Get()) DestroyNow(*o);
        objectBatch_.clear();
    }
    // Done once after the last round, so many removals cost a single pass over components_.
    CompactComponents();
}

}  // namespace platform
