#pragma once
// Small helpers the screens share: finding widgets by path under a screen's root, texts from the
// string table, showing and hiding, binding buttons. A missing widget is a fault in the scene
// document, reported once by name rather than crashing.
#include <functional>
#include <string>
#include <string_view>

#include "data/ConstStringEnum.h"
#include "platform/GameObject.h"
#include "platform/Widgets.h"

namespace screens {

// The black layer behind a popup, and how long a popup takes to fade in or out.
inline constexpr float kDimAlpha = 0.75f;
inline constexpr float kPopupFadeSeconds = 0.3f;

// The child at `path` under `root`; logs an error naming both when it is missing.
platform::GameObject* Child(platform::GameObject* root, std::string_view path);
platform::Label* LabelAt(platform::GameObject* root, std::string_view path);
platform::Sprite* SpriteAt(platform::GameObject* root, std::string_view path);
platform::Panel* PanelAt(platform::GameObject* root, std::string_view path);
platform::Button* ButtonAt(platform::GameObject* root, std::string_view path);

// The click handler of the button at `path`.
void OnClick(platform::GameObject* root, std::string_view path, std::function<void()> handler);

void Show(platform::GameObject* object, bool shown);
// One frame of a popup's fade-in: its panel's alpha rises to 1 over kPopupFadeSeconds of game time.
void FadeInPanel(platform::GameObject* root);
bool IsShown(const platform::GameObject* object);
void SetText(platform::Label* label, std::string text);
// Sets the sprite and, when the object is a button, its normal and pressed sprites.
void SetButtonSprites(platform::GameObject* object, const std::string& normal, const std::string& pressed);

// The text of `key` in the current language (empty before the registry exists).
const std::string& Text(ConstStringEnum key);

// A screen document instantiated under `parent`, hidden or shown. Throws GameError when missing.
platform::GameObject& LoadScreen(std::string_view document, platform::GameObject* parent, bool shown);

}  // namespace screens
