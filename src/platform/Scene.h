#pragma once
// The scene: every object in play, reached through the current engine.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GameObject.h"

namespace platform {

class Scene {
public:
    // A new empty, active object, under `parent` or as a root.
    static GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // A deep copy of `original` (a template or a scene object): its subtree, its transform and active flags,
    // every component that can be copied (Component::Clone), references remapped. The copy keeps the
    // original's name. When it ends up active, Awake/OnEnable run before this returns.
    static GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Loads the template at `templatePath` (Resources::LoadTemplate) and copies it; nullptr when there is none.
    // A malformed document throws SceneDocumentError.
    static GameObject* Instantiate(std::string_view templatePath, GameObject* parent = nullptr);

    // At the end of the frame: OnDisable (when enabled and active) then OnDestroy through the subtree, its
    // calls, tasks and tweens stopped, then it is freed. Until then it stays in place, marked isDestroying().
    static void Destroy(GameObject& object);
    static void Destroy(Component& component);

    // The object's root survives Load.
    static void DontDestroyOnLoad(GameObject& object);
    // At the end of this frame: destroys every root not marked persistent, then, when a document is named,
    // instantiates it as a root.
    static void Load(std::string_view documentPath = {});

    // By name (the first in tree order, roots in creation order) or by path from a root ("UI/Title/Play").
    // Active objects only unless asked.
    static GameObject* Find(std::string_view nameOrPath, bool includeInactive = false);

    // Components in creation order, on objects active in the hierarchy unless asked.
    template <typename T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (Component* c : AllComponents())
            if (c && Visible(*c, includeInactive))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    static void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) {
        for (Component* c : AllComponents())
            if (c && Visible(*c, includeInactive))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }

    static size_t rootCount();
    static GameObject& root(size_t index);
    // Every component in the scene in creation order; entries of components destroyed this frame are null.
    static std::span<Component* const> AllComponents();

private:
    static bool Visible(const Component& c, bool includeInactive);
};

}  // namespace platform
