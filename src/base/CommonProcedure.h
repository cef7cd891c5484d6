#pragma once
// Small resource and scene helpers shared by the gameplay and the pools. None of them fails on a missing
// resource: they write a notice (LoadResource: an error) and return nullptr, and the caller copes.
#include <string>
#include <string_view>

#include "base/Log.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Scene.h"

class CommonProcedure {
public:
    // A copy of the template at `path`, active; nullptr (and a notice) when there is none.
    static platform::GameObject* CreateInstance(std::string_view path);
    template <typename T>
    static T* CreateInstance(std::string_view path) {
        platform::GameObject* copy = CreateInstance(path);
        return copy ? ComponentOf<T>(*copy) : nullptr;
    }
    // As CreateInstance, attached under `parent`; the component form also zeroes position and rotation.
    static platform::GameObject* CreateInstanceUnder(platform::GameObject* parent, std::string_view path);
    template <typename T>
    static T* CreateInstanceUnder(platform::GameObject* parent, std::string_view path) {
        platform::GameObject* copy = CreateInstanceUnder(parent, path);
        if (!copy) return nullptr;
        copy->SetLocalPosition({0, 0});
        copy->SetLocalRotation(0);
        return ComponentOf<T>(*copy);
    }
    // A copy of a template already in memory, attached under `parent` and active.
    static platform::GameObject& CreateInstanceUnder(platform::GameObject* parent, const platform::GameObject& original);
    // An empty object named `name` under `parent` (pool containers).
    static platform::GameObject& CreateObjectUnder(platform::GameObject* parent, std::string name);
    // Attaches keeping the child's local scale, with its local position zero; the rotation is always reset.
    static void SetParent(platform::GameObject* parent, platform::GameObject& child);
    // Changes the active state only when it differs; nothing for a missing object.
    static void SetActive(platform::GameObject* object, bool isActive);
    template <typename T, typename... Args>
    static T& AddComponent(platform::GameObject& target, Args&&... args) {
        return target.AddComponent<T>(std::forward<Args>(args)...);
    }
    // The component on the template at `path`, not copied; nullptr (and an error) when there is none.
    template <typename T>
    static T* LoadResource(std::string_view path) {
        platform::GameObject* tmpl = platform::Resources::LoadTemplate(path);
        T* found = tmpl ? tmpl->GetComponent<T>() : nullptr;
        if (!found) Log::Error("Failed to load resource : '{0}'", path);
        return found;
    }

private:
    template <typename T>
    static T* ComponentOf(platform::GameObject& object) {
        T* component = object.GetComponent<T>();
        if (!component) Log::Notice("Failed to find component");
        return component;
    }
};
