#pragma once
// Components: behaviour and data attached to a scene object (GameObject.h).
//
// Lifecycle, for an object in the scene (template objects, see Resources::LoadTemplate, get none):
//   Awake        once, when the component first finds its object active in the hierarchy (at AddComponent
//                when it already is, else when the object is first activated)
//   OnEnable     each time the component becomes enabled and its object active in the hierarchy (after Awake)
//   Start        once, just before the component's first Update (components added during Update start next frame)
//   Update       every frame while enabled and active (frame order: see Engine.h)
//   LateUpdate   every frame while enabled and active, after tweens
//   OnDisable    when it stops being enabled-and-active (component disabled, object deactivated, or destroyed);
//                its tasks are stopped at that moment
//   OnDestroy    once, when the object or component is really destroyed (end of frame), if Awake ran
//   OnTriggerEnter(other)  when a trigger contact begins between a collider of this object and one of `other`
//                (every component of both objects is told, enabled or not; a contact whose collider an
//                earlier callback of the same frame turned off is not told, see Collider.h)
//   OnApplicationFocus / OnApplicationPause / OnApplicationQuit  application notices, to every component
// An exception escaping any callback is caught by the engine and reported as a LogType::Exception message.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Task.h"

namespace platform {

class GameObject;
class Component;
class SceneRegistry;
class Scheduler;
class TriggerSystem;

// A reference that turns null when its target is destroyed (at the end of the frame of Destroy).
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* target, std::weak_ptr<const char> life) : target_(target), life_(std::move(life)) {}
    T* Get() const { return life_.expired() ? nullptr : target_; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = WeakRef(); }

private:
    T* target_ = nullptr;
    std::weak_ptr<const char> life_;
};

// While an object tree is copied (Scene::Instantiate), maps each original object and component to its copy.
// Pointers that lead outside the copied tree map to themselves.
class CloneMap {
public:
    GameObject* Map(const GameObject* original) const;
    template <typename T>
    T* Map(T* original) const {
        if constexpr (std::is_same_v<std::remove_const_t<T>, GameObject>) {
            return Map(static_cast<const GameObject*>(original));
        } else {
            return static_cast<T*>(MapComponent(static_cast<const Component*>(original)));
        }
    }
    template <typename T>
    WeakRef<T> Map(const WeakRef<T>& original) const;

    // Used by the engine while copying.
    void Add(const void* original, void* copy);
    void Seal();

private:
    Component* MapComponent(const Component* original) const;
    void* Find(const void* original) const;
    std::vector<std::pair<const void*, void*>> pairs_;  // sorted by original once sealed
};

class Component {
public:
    Component() = default;
    // A copy carries over the component's data and enabled flag, never its engine state (owner, tasks, calls).
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *owner_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(GameObject& other) { (void)other; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

    // Copying (Scene::Instantiate). A component type that returns nullptr is left out of copies (a warning
    // names it). Derive from Cloneable<T> to get a copy through T's copy constructor; override
    // RemapReferences to point copied references to objects inside the copied tree at their copies.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    virtual void RemapReferences(const CloneMap& map) { (void)map; }
    // A readable type name for messages (default: the C++ type's name as the compiler spells it).
    virtual std::string TypeName() const;

    // Named delayed calls, on game time (they wait while the time scale is 0). A call runs in the frame phase
    // "delayed calls and tasks" of the first frame whose game time is at least `seconds` later; calls due in
    // the same frame run in the order they fall due, then in the order they were made. A call made while calls
    // run waits for the next frame. Calls are cancelled when the component is destroyed; they do run while
    // the object is inactive (as a scheduled method call would). The name only identifies the call.
    void Invoke(std::string_view name, double seconds, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // Tasks (Task.h). Starting a task on a component that is not enabled-and-active logs a warning and returns
    // an empty handle, the task unrun.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();
    bool IsTaskRunning(TaskHandle handle) const;

    template <typename T>
    T* GetComponent() const;

    // A reference to this component that turns null once it is destroyed.
    WeakRef<Component> WeakSelf() const { return {const_cast<Component*>(this), life_}; }
    template <typename T>
    WeakRef<T> WeakAs() const {
        return {dynamic_cast<T*>(const_cast<Component*>(this)), life_};
    }

private:
    friend class SceneRegistry;
    friend class Scheduler;
    friend class TriggerSystem;
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;  // OnEnable sent and OnDisable not yet
    bool destroyPending_ = false;
    int32_t registryIndex_ = -1;    // slot in the engine's component list; -1 on templates
    uint8_t engineRole_ = 0;        // what the engine's walks look for (SceneRegistry::Role), found once at registration
    std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};

// Gives component type T a Clone() that copies it with T's copy constructor.
//   class PlayBlock : public platform::Cloneable<PlayBlock> { ... };
template <typename T, typename Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

template <typename T>
WeakRef<T> CloneMap::Map(const WeakRef<T>& original) const {
    T* target = original.Get();
    if (!target) return {};
    T* mapped = Map(target);
    if constexpr (std::is_base_of_v<Component, T>) return mapped->template WeakAs<T>();
    else return mapped->Weak();
}

}  // namespace platform
