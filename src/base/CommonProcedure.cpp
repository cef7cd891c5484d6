/*
 * Turns templates into live scene objects. Both CreateInstanceUnder forms copy first and then
 * attach through SetParent, which places the copy relative to its new parent.
 */
#include "base/CommonProcedure.h"

using platform::GameObject;

GameObject* CommonProcedure::CreateInstance(std::string_view path) {
    GameObject* tmpl = platform::Resources::LoadTemplate(path);
    if (!tmpl) {
        Log::Notice("Failed to load resource : '{0}'", path);
        return nullptr;
    }
    GameObject& copy = platform::Scene::Instantiate(*tmpl);
    copy.SetActive(true);
    return &copy;
}

GameObject* CommonProcedure::CreateInstanceUnder(GameObject* parent, std::string_view path) {
    GameObject* copy = CreateInstance(path);
    // The copy is already active here, because CreateInstance activates it before it has its
    // parent.
    if (copy) SetParent(parent, *copy);
    return copy;
}

GameObject& CommonProcedure::CreateInstanceUnder(GameObject* parent, const GameObject& original) {
    GameObject& copy = platform::Scene::Instantiate(original);
    // This form attaches before activating, the reverse of the path form.
    SetParent(parent, copy);
    copy.SetActive(true);
    return copy;
}

GameObject& CommonProcedure::CreateObjectUnder(GameObject* parent, std::string name) {
    return platform::Scene::CreateObject(std::move(name), parent);
}

void CommonProcedure::SetParent(GameObject* parent, GameObject& child) {
    // Without a parent the child stays where it is and only its rotation is reset.
    if (parent) {
        child.SetParent(parent, false);
        child.SetLocalPosition({0, 0});
    }
    child.SetLocalRotation(0);
}

void CommonProcedure::SetActive(GameObject* object, bool isActive) {
    if (object && object->activeSelf() != isActive) object->SetActive(isActive);
}
