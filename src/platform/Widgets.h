#pragma once
// Widgets: the visible parts of screens and game objects, as plain data on components. The engine keeps them
// and the backend's Renderer draws them (headless: nothing is drawn; tests read the data). Sizes are layout
// units before the object's world scale; a widget is centred on its object unless its pivot says otherwise.
//
// Draw order (Renderer.h): by the depth of the nearest Panel above the widget, then the widget's own depth,
// then tree order (pre-order). Effective alpha = widget alpha × colour alpha × every ancestor Panel's alpha.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

enum class WidgetKind : uint8_t { Label, Sprite, Texture, ParticleBurst, TextField };  // TextField: platform/TextField.h

class Widget : public Component {
public:
    virtual WidgetKind kind() const = 0;

    Vec2 size{100, 100};   // layout units
    Vec2 pivot{0.5f, 0.5f};  // 0..1 within the size: (0.5,0.5) centres the widget on its object
    Color colour;
    float alpha = 1;       // multiplies colour.a
    int depth = 0;         // order within its panel; higher draws on top
    // Stops a touch from reaching buttons below it (a dimming layer over a screen).
    bool blocksTouch = false;

    // The widget's rectangle in its object's local space.
    Rect LocalRect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};

enum class TextAlign : uint8_t { Left, Centre, Right };

class Label final : public Cloneable<Label, Widget> {
public:
    WidgetKind kind() const override { return WidgetKind::Label; }
    std::string TypeName() const override { return "Label"; }

    std::string text;      // UTF-8
    float fontSize = 32;   // layout units, the height of a line
    TextAlign align = TextAlign::Centre;
    bool bold = false;
    // Text is laid out in `size`; an empty box means one line, unbounded.
};

enum class FillKind : uint8_t { None, Horizontal, Vertical, Radial360 };

class Sprite final : public Cloneable<Sprite, Widget> {
public:
    WidgetKind kind() const override { return WidgetKind::Sprite; }
    std::string TypeName() const override { return "Sprite"; }

    std::string spriteName;  // resources/sprites/<name>.svg
    FillKind fill = FillKind::None;
    float fillAmount = 1;    // 0..1 of the fill kind: left to right, bottom to top, or clockwise from the top
    bool fillInvert = false; // fill from the other end (right to left, top to bottom, anticlockwise)
    bool greyscale = false;
};

// A picture that repeats: `tiling` copies across and up the widget.
class Texture final : public Cloneable<Texture, Widget> {
public:
    WidgetKind kind() const override { return WidgetKind::Texture; }
    std::string TypeName() const override { return "Texture"; }

    std::string textureName;  // a resource path, e.g. "BG/bg_sea_01"
    Vec2 tiling{1, 1};
    Vec2 uvOffset;            // 0..1 of one tile, scrolls the pattern
};

// A one-shot spray of particles from the object's position, computed from the time since Play() (no state per
// particle), so the same burst looks the same in every run.
class ParticleBurst final : public Cloneable<ParticleBurst, Widget> {
public:
    WidgetKind kind() const override { return WidgetKind::ParticleBurst; }
    std::string TypeName() const override { return "ParticleBurst"; }

    std::string spriteName;
    int count = 12;
    float lifetimeSeconds = 0.6f;  // game seconds
    float speed = 400;             // layout units per second at the start
    float particleSize = 24;       // layout units
    float spreadDegrees = 360;     // around straight up
    float gravity = 0;             // layout units per second², downward
    uint32_t seed = 1;

    // Starts (or restarts) the burst now.
    void Play();
    void Stop();
    bool IsPlaying() const;
    int playCount() const { return playCount_; }
    float elapsedSeconds() const;

    struct Particle {
        Vec2 offset;  // from the object, local units
        float alpha;
        float size;
    };
    Particle ParticleAt(int index) const;

private:
    double startGameTime_ = -1;
    int playCount_ = 0;
};

// Clickable: a touch that goes down and comes up inside the hit area clicks it. While held down, the Sprite on
// the same object shows pressedSprite (when set). Only the topmost button (or touch-blocking widget) under the
// finger gets the touch. Clicks are delivered in the input phase of the frame the touch comes up.
class Button final : public Cloneable<Button> {
public:
    std::string TypeName() const override { return "Button"; }

    std::string normalSprite;
    std::string pressedSprite;
    // In the object's local space; empty = the rectangle of the Widget on the same object.
    Rect hitArea;
    bool interactable = true;
    // The screen's main action: the keyboard focus starts here when the screen comes up.
    bool focusFirst = false;
    std::function<void()> onClick;

    bool pressed() const { return pressed_; }
    // Clicks so far (tests and the headless backend read it).
    int clickCount() const { return clickCount_; }
    // The hit area in local space, as the engine uses it.
    Rect EffectiveHitArea() const;

private:
    friend class InputRouter;
    bool pressed_ = false;
    int clickCount_ = 0;
};

// Groups a subtree for drawing: its alpha multiplies the subtree's, its depth orders the subtree among panels.
class Panel final : public Cloneable<Panel> {
public:
    std::string TypeName() const override { return "Panel"; }
    float alpha = 1;
    int depth = 0;
};

// A strip of items (the children of its first child, the content) that can be moved so that one item sits at
// the scroll view's centre. A finger that goes down inside the window (`size`, centred on the object) drags the
// strip along the axis; on release the item nearest the centre is centred. A drag longer than kDragSlop
// cancels the click of a button it started on.
class ScrollView final : public Cloneable<ScrollView> {
public:
    std::string TypeName() const override { return "ScrollView"; }
    enum class Axis : uint8_t { Horizontal, Vertical };

    static constexpr float kDragSlop = 20;  // layout units

    Axis axis = Axis::Horizontal;
    Vec2 size{1024, 400};  // the visible window, layout units
    bool draggable = true;
    // Centres on the item nearest the centre (after a drag); nullptr when there are no items.
    GameObject* CenterOnNearest(float seconds = 0.2f);
    // Moves the content so that `item` (a child of the content) sits at the centre; over `seconds` of real
    // time (a tween) or at once when 0.
    void CenterOn(GameObject& item, float seconds = 0);
    GameObject* content() const;
    // The item last centred on (nullptr before the first CenterOn or once it is destroyed).
    GameObject* centred() const { return centred_.Get(); }
    std::function<void(GameObject& item)> onCentred;
    void RemapReferences(const CloneMap& map) override;

private:
    WeakRef<GameObject> centred_;
};

// Chinese in labels is drawn in the traditional or the simplified face: the game's language decides.
void PreferTraditionalChinese(bool traditional);
bool PrefersTraditionalChinese();

}  // namespace platform
