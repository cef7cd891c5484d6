#pragma once
// The scene: its root objects, every component in creation order, the templates loaded by path, and the
// destroys waiting for the end of the frame. Runs the lifecycle (Awake, OnEnable, Start, Update, LateUpdate,
// OnDisable, OnDestroy) and tells a listener (the engine core) what the other parts must hear of: a
// component joining or leaving the scene, one that stops (its tasks end), an object going away (its tweens
// end). Internal to src/platform/: game code uses GameObject, Component and Scene.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace platform {

class Panel;

class SceneRegistry {
public:
    // What a scene component is to the engine's own walks (draw list, touches, contacts), found once when it
    // joins, so the walks need no casts.
    enum Role : uint8_t { kOther = 0, kWidget, kPanel, kScrollView, kButton, kCollider };
    static Role RoleOf(const Component& c) { return static_cast<Role>(c.engineRole_); }
    // The object's first enabled panel: it fades and orders everything under it.
    static const Panel* PanelOf(const GameObject& object);

    class Listener {
    public:
        virtual void ComponentJoined(Component& component, Role role) = 0;
        // Destroyed: its calls, tasks and tweens end.
        virtual void ComponentLeft(Component& component, Role role) = 0;
        // No longer enabled-and-active (OnDisable is next): its tasks end.
        virtual void ComponentStopped(Component& component) = 0;
        // Destroyed: the tweens it owns end.
        virtual void ObjectLeft(GameObject& object) = 0;

    protected:
        ~Listener() = default;
    };

    explicit SceneRegistry(Listener& listener);
    SceneRegistry(const SceneRegistry&) = delete;
    SceneRegistry& operator=(const SceneRegistry&) = delete;

    // Objects.
    GameObject& CreateObject(std::string name, GameObject* parent);
    GameObject& Instantiate(const GameObject& original, GameObject* parent);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void MarkPersistent(GameObject& object);
    void RequestLoad(std::string_view documentPath);
    GameObject* Find(std::string_view nameOrPath, bool includeInactive) const;
    GameObject* LoadTemplate(std::string_view path);  // SceneDocument.cpp

    // Changes made through GameObject and Component.
    void Register(Component& component);
    void RefreshActive(GameObject& object, bool parentActive);
    void Reparent(GameObject& object, GameObject* parent, bool keepWorld);
    void SetEnabled(Component& component, bool enabled);
    void ApplyAnchorsIn(GameObject& object);
    void ApplyAllAnchors();

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // Creation order; entries destroyed this frame are null until the end of the frame.
    const std::vector<Component*>& components() const { return components_; }

    // Frame phases.
    void RunUpdate();      // Start for those that have not started, then Update
    void RunLateUpdate();
    // Sends an application notice to every component (focus, pause, quit).
    template <typename F>
    void Broadcast(F&& notice);
    // The destroys asked for this frame (and those they ask for), then a requested scene change.
    void RunDestroys();
    // Destroys every object, newest root first (engine shutdown), and forgets the templates.
    void DestroyAll();

private:
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void Unregister(Component& component);
    void Stop(Component& component);
    void DisableSubtree(GameObject& object);
    void DestroySubtreeCallbacks(GameObject& object);
    void CleanupSubtree(GameObject& object);
    void FlushDestroys();
    void LoadRequested();
    void CompactComponents();
    void SyncLive(const Component& c);
    std::unique_ptr<GameObject> CopyTree(const GameObject& original, CloneMap& map, std::vector<Component*>& copies);
    void EnterScene(GameObject& object);

    Listener& listener_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_;
    // Beside each entry of `components_`: 1 when it is enabled on an object active in the hierarchy. Most
    // components sit on inactive pooled objects; the frame passes read this packed array instead of
    // following two pointers per component to find that out.
    std::vector<uint8_t> componentLive_;
    bool componentsHaveHoles_ = false;
    std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates_;
    uint64_t nextObjectId_ = 1;

    std::vector<WeakRef<GameObject>> pendingObjects_, objectBatch_;
    std::vector<WeakRef<Component>> pendingComponents_, componentBatch_;
    bool loadRequested_ = false;
    std::string loadPath_;
};

template <typename F>
void SceneRegistry::Broadcast(F&& notice) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) notice(*c);
}

}  // namespace platform
