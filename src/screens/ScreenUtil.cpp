/*
 * Finds widgets by path and changes them, tolerating missing ones. Lookups go through Child and
 * then ComponentAt, which log what is absent and return null; the setters accept that null and do
 * nothing, so callers can chain them unchecked. LoadScreen is the exception and throws, since a
 * screen without its document has no root to work on.
 */
#include "screens/ScreenUtil.h"

#include <algorithm>

#include "base/Format.h"
#include "base/GameError.h"
#include "base/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "registry/GameInstance.h"

namespace screens {

// A null root returns null without a log entry; only a child missing under a real root is logged.
platform::GameObject* Child(platform::GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    platform::GameObject* found = root->FindChild(path);
    if (!found) Log::Error("[Screens] \"{0}\" has no object \"{1}\"", root->name(), path);
    return found;
}

namespace {
// An empty path means the root itself. A missing object was already logged by Child, so only a
// missing component is logged here, and each fault gives one entry.
template <typename T>
T* ComponentAt(platform::GameObject* root, std::string_view path, const char* kind) {
    platform::GameObject* object = path.empty() ? root : Child(root, path);
    if (!object) return nullptr;
    T* component = object->GetComponent<T>();
    if (!component) Log::Error("[Screens] \"{0}/{1}\" has no {2}", root->name(), path, kind);
    return component;
}
}  // namespace

platform::Label* LabelAt(platform::GameObject* root, std::string_view path) {
    return ComponentAt<platform::Label>(root, path, "label");
}
platform::Sprite* SpriteAt(platform::GameObject* root, std::string_view path) {
    return ComponentAt<platform::Sprite>(root, path, "sprite");
}
platform::Panel* PanelAt(platform::GameObject* root, std::string_view path) {
    return ComponentAt<platform::Panel>(root, path, "panel");
}
platform::Button* ButtonAt(platform::GameObject* root, std::string_view path) {
    return ComponentAt<platform::Button>(root, path, "button");
}

void OnClick(platform::GameObject* root, std::string_view path, std::function<void()> handler) {
    if (platform::Button* button = ButtonAt(root, path)) button->onClick = std::move(handler);
}

void Show(platform::GameObject* object, bool shown) {
    // SetActive is called only on a real change, so Show can be called repeatedly with the same
    // value.
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

bool IsShown(const platform::GameObject* object) { return object && object->activeSelf(); }

void FadeInPanel(platform::GameObject* root) {
    // With kPopupFadeSeconds at 0.3, a frame of 0.15 s adds 0.5, so two such frames complete the
    // fade; min stops a long frame from passing 1. While game time is stopped, the alpha stays
    // where it is.
    if (auto* panel = root ? root->GetComponent<platform::Panel>() : nullptr; panel && panel->alpha < 1)
        panel->alpha = std::min(1.0f, panel->alpha + platform::Time::deltaTime() / kPopupFadeSeconds);
}

void SetText(platform::Label* label, std::string text) {
    if (label) label->text = std::move(text);
}

void SetButtonSprites(platform::GameObject* object, const std::string& normal, const std::string& pressed) {
    if (!object) return;
    if (auto* sprite = object->GetComponent<platform::Sprite>()) sprite->spriteName = normal;
    if (auto* button = object->GetComponent<platform::Button>()) {
        button->normalSprite = normal;
        button->pressedSprite = pressed;
    }
}

const std::string& Text(ConstStringEnum key) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string empty;
    GameInstance* registry = GameInstance::TryInstance();
    return registry ? registry->GetConstString(key) : empty;
}

platform::GameObject& LoadScreen(std::string_view document, platform::GameObject* parent, bool shown) {
    platform::GameObject* root = platform::Scene::Instantiate(document, parent);
    if (!root) throw GameError(Format("[Screens] no scene document \"{0}\"", document));
    root->SetActive(shown);
    return *root;
}

}  // namespace screens
