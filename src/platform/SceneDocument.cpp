// Scene documents (resources/scenes/README.md has the schema) into template trees.
#include "platform/SceneDocument.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/Collider.h"
#include "platform/EngineCore.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/TextField.h"
#include "platform/Widgets.h"

namespace platform {
namespace {
using nlohmann::json;

// Walks parsed JSON once, top down, and builds the matching object tree. Object handles one object
// and calls itself for children; AddComponent handles one component; the small typed getters below
// check a field and give a fallback when it is absent. The `where` string passed along is the
// place in the document, used for error messages. The first problem throws, and the unique_ptr
// holding the unfinished tree frees it.
class Reader {
public:
    explicit Reader(std::string_view file) : file_(file) {}

    // Being [[noreturn]], it can end a function that returns a value, as in ParseColour and Layer,
    // and code after a failed check can rely on the check. An empty `where` occurs for the top
    // object before its name is known.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw SceneDocumentError(file_ + ": " + (where.empty() ? std::string("(top)") : where) + ": " + what);
    }

    // Fields are read first, then components in document order, then children. Each child comes
    // back as a finished subtree before it is attached, so the recursion is as deep as the
    // children nest; ParseSceneDocument's depth limit is what bounds it.
    std::unique_ptr<GameObject> Object(const json& j, const std::string& where) {
        if (!j.is_object()) Fail(where, "an object must be a JSON object");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            Fail(where, "\"name\" (a non-empty string) is required");
        auto obj = GameObject::CreateTemplate(j["name"].get<std::string>());
        // Places in the document read as paths of names from the top object: "Title.children[2]".
        const std::string here = where.empty() ? obj->name() : where;
        static const char* const kKeys[] = {"name", "active", "position", "rotation", "scale", "anchor", "components", "children"};
        // Runs before the fields are read, so a misspelt key is an error instead of a silent
        // default. A new field needs an entry in this list as well as the code that reads it.
        CheckKeys(j, here, kKeys);
        obj->SetActive(Bool(j, "active", true, here));
        const Vec2 position = VecOr(j, "position", {0, 0}, here);
        obj->SetLocalPosition(position);
        obj->SetLocalRotation(Number(j, "rotation", 0, here));
        if (j.contains("scale")) {
            // A single number scales both axes alike: 2 gives {2, 2}. Anything else must be an [x,
            // y] pair.
            if (j["scale"].is_number()) {
                const float s = j["scale"].get<float>();
                obj->SetLocalScale({s, s});
            } else {
                obj->SetLocalScale(VecOr(j, "scale", {1, 1}, here));
            }
        }
        if (j.contains("anchor")) {
            Anchor anchor = ParseAnchor(j["anchor"], here + ".anchor");
            // With an anchor, the same "position" also serves as the offset from the anchored
            // point, so the document has no separate offset field.
            anchor.offset = position;
            obj->SetAnchor(anchor);
        }
        if (j.contains("components")) {
            const json& list = j["components"];
            if (!list.is_array()) Fail(here, "\"components\" must be an array");
            for (size_t i = 0; i < list.size(); ++i) AddComponent(*obj, list[i], here + ".components[" + std::to_string(i) + "]");
        }
        if (j.contains("children")) {
            const json& list = j["children"];
            if (!list.is_array()) Fail(here, "\"children\" must be an array");
            for (size_t i = 0; i < list.size(); ++i) {
                Adopt(*obj, Object(list[i], here + ".children[" + std::to_string(i) + "]"));
            }
        }
        return obj;
    }

private:
    // Taking the array by reference lets the compiler work out N, so key lists need no count or
    // end marker. It also iterates j's keys, so callers make sure j is an object first.
    template <size_t N>
    void CheckKeys(const json& j, const std::string& where, const char* const (&keys)[N]) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) Fail(where, "unknown field \"" + it.key() + "\"");
        }
    }

    float Number(const json& j, const char* key, float fallback, const std::string& where) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
        const float v = j[key].get<float>();
        // JSON numbers are parsed as doubles, so 1e39 is valid there but too large for a float;
        // this catches the infinity it turns into.
        if (!std::isfinite(v)) Fail(where, std::string("\"") + key + "\" must be finite");
        return v;
    }
    int Integer(const json& j, const char* key, int fallback, const std::string& where) const {
        if (!j.contains(key)) return fallback;
        // Tests how the number is written, not its value: 3 is accepted, 3.0 is refused.
        if (!j[key].is_number_integer()) Fail(where, std::string("\"") + key + "\" must be a whole number");
        return j[key].get<int>();
    }
    bool Bool(const json& j, const char* key, bool fallback, const std::string& where) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
        return j[key].get<bool>();
    }
    // An absent key gives an empty string, the same as "" in the document. Callers with a
    // different default test contains() first, so that an explicit "" for "align" or "fill" is
    // reported instead of quietly taking the default.
    std::string String(const json& j, const char* key, const std::string& where) const {
        if (!j.contains(key)) return {};
        if (!j[key].is_string()) Fail(where, std::string("\"") + key + "\" must be a string");
        return j[key].get<std::string>();
    }
    Vec2 VecOr(const json& j, const char* key, Vec2 fallback, const std::string& where) const {
        if (!j.contains(key)) return fallback;
        const json& v = j[key];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(where, std::string("\"") + key + "\" must be [x, y]");
        return {v[0].get<float>(), v[1].get<float>()};
    }
    Color ParseColour(const json& v, const std::string& where) const {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // Reads the two digits at `at` as one channel. In "#FF8000", hex(1) reads FF, 255/255
            // = 1; hex(3) reads 80, 128/255, about 0.502; hex(5) reads 00. Digits are checked
            // before stoi, which would otherwise accept a sign or stop early at a bad character.
            auto hex = [&](size_t at) -> float {
                const std::string two = s.substr(at, 2);
                for (char ch : two)
                    if (!std::isxdigit(static_cast<unsigned char>(ch))) Fail(where, "\"colour\" \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
                return static_cast<float>(std::stoi(two, nullptr, 16)) / 255.0f;
            };
            // The length must be settled before hex runs, since it takes two characters at
            // positions up to 7. Seven characters mean no alpha, which then is 1.
            if (s.size() != 7 && s.size() != 9) Fail(where, "\"colour\" \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
            if (s[0] != '#') Fail(where, "\"colour\" \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
            return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        }
        if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // Starts at 1 so that a three-number array leaves alpha opaque.
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) Fail(where, "\"colour\" channels must be numbers 0..1");
                c[i] = v[i].get<float>();
                if (c[i] < 0 || c[i] > 1) Fail(where, "\"colour\" channels must be numbers 0..1");
            }
            return {c[0], c[1], c[2], c[3]};
        }
        Fail(where, "\"colour\" must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
    }
    // Accepts an object with separate axes or a short string. An axis that is not mentioned keeps
    // the value a new Anchor has. The string form has no way to say top and centre together; that
    // needs {"x": "centre", "y": "top"}.
    Anchor ParseAnchor(const json& v, const std::string& where) const {
        Anchor a;
        auto setX = [&](const std::string& s) {
            if (s == "left") a.x = AnchorX::Left;
            else if (s == "centre") a.x = AnchorX::Centre;
            else if (s == "right") a.x = AnchorX::Right;
            else Fail(where, "x anchor \"" + s + "\" is not left, centre or right");
        };
        auto setY = [&](const std::string& s) {
            if (s == "bottom") a.y = AnchorY::Bottom;
            else if (s == "centre") a.y = AnchorY::Centre;
            else if (s == "top") a.y = AnchorY::Top;
            else Fail(where, "y anchor \"" + s + "\" is not bottom, centre or top");
        };
        if (v.is_object()) {
            static const char* const kKeys[] = {"x", "y"};
            CheckKeys(v, where, kKeys);
            if (v.contains("x")) setX(String(v, "x", where));
            if (v.contains("y")) setY(String(v, "y", where));
            return a;
        }
        if (!v.is_string()) Fail(where, "must be a string such as \"top-left\" or {\"x\": ..., \"y\": ...}");
        const std::string s = v.get<std::string>();
        // The one word that sets both axes, so it is handled before the split. As half of a pair,
        // "centre" is refused.
        if (s == "centre") {
            a.x = AnchorX::Centre;
            a.y = AnchorY::Centre;
            return a;
        }
        // Without a dash, find returns npos and substr(0, npos) is the whole string, so "top"
        // passes through the same code as "top-left".
        const size_t dash = s.find('-');
        const std::string first = s.substr(0, dash);
        if (first == "top" || first == "bottom") setY(first);
        else if (first == "left" || first == "right") setX(first);
        else Fail(where, "\"" + s + "\" is not an anchor (top, bottom, left, right, centre, top-left, ...)");
        if (dash != std::string::npos) {
            const std::string second = s.substr(dash + 1);
            // The vertical half must come first: "top-left" sets y and then x. "left-top" is
            // refused because y is still None when the second half is looked at.
            if (a.y != AnchorY::None && (second == "left" || second == "right")) setX(second);
            else Fail(where, "\"" + s + "\" is not an anchor (top, bottom, left, right, centre, top-left, ...)");
        }
        return a;
    }

    // Each fallback is the widget's present value, so defaults stay in the widget classes and an
    // absent field leaves them as they are. Call it right after AddComponent, before a branch sets
    // its own fields.
    void WidgetFields(Widget& w, const json& j, const std::string& where) const {
        w.size = VecOr(j, "size", w.size, where);
        w.pivot = VecOr(j, "pivot", w.pivot, where);
        if (j.contains("colour")) w.colour = ParseColour(j["colour"], where);
        w.alpha = Number(j, "alpha", w.alpha, where);
        w.depth = Integer(j, "depth", w.depth, where);
        w.blocksTouch = Bool(j, "blocksTouch", w.blocksTouch, where);
    }

    // Gives the layer as a number, whichever way the document writes it; an absent layer is 0.
    int Layer(const json& j, const std::string& where) const {
        if (!j.contains("layer")) return 0;
        const json& v = j["layer"];
        if (v.is_number_integer()) {
            const int layer = v.get<int>();
            if (layer < 0 || layer >= Collider::kLayerCount) Fail(where, "\"layer\" must be 0..31");
            return layer;
        }
        if (v.is_string()) {
            // Names are looked up while the document is being read, and the template keeps just
            // the number. With no current engine there is no lookup: the result is -1, and a
            // document that uses a layer name is refused, while numbers still work.
            const int layer = EngineCore::TryCurrent() ? Physics::LayerFromName(v.get<std::string>()) : -1;
            if (layer < 0) Fail(where, "no layer is named \"" + v.get<std::string>() + "\"");
            return layer;
        }
        Fail(where, "\"layer\" must be a number 0..31 or a layer name");
    }

    // Each branch follows the same order: check the keys against the type's own list, add the
    // component, fill it, then point `added` at it. A new type needs all four steps. Values are
    // checked after they are stored, which does no harm because a failure throws away the whole
    // tree.
    void AddComponent(GameObject& obj, const json& j, const std::string& where) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            Fail(where, "a component must be an object with a \"type\"");
        const std::string type = j["type"].get<std::string>();
        const bool enabled = Bool(j, "enabled", true, where);
        Component* added = nullptr;
        if (type == "label") {
            static const char* const k[] = {"type", "enabled", "size", "pivot", "colour", "alpha", "depth", "blocksTouch",
                                            "text", "fontSize", "align", "bold"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<Label>();
            WidgetFields(c, j, where);
            c.text = String(j, "text", where);
            c.fontSize = Number(j, "fontSize", c.fontSize, where);
            if (c.fontSize <= 0) Fail(where, "\"fontSize\" must be above 0");
            // An absent "align" is treated as "centre" through the same chain that checks written
            // values, so the default is set here and not by Label.
            const std::string align = j.contains("align") ? String(j, "align", where) : "centre";
            if (align == "left") c.align = TextAlign::Left;
            else if (align == "centre") c.align = TextAlign::Centre;
            else if (align == "right") c.align = TextAlign::Right;
            else Fail(where, "\"align\" must be left, centre or right");
            c.bold = Bool(j, "bold", false, where);
            added = &c;
        } else if (type == "sprite") {
            static const char* const k[] = {"type", "enabled", "size", "pivot", "colour", "alpha", "depth", "blocksTouch",
                                            "sprite", "fill", "fillAmount", "fillInvert", "greyscale"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<Sprite>();
            WidgetFields(c, j, where);
            c.spriteName = String(j, "sprite", where);
            const std::string fill = j.contains("fill") ? String(j, "fill", where) : "none";
            if (fill == "none") c.fill = FillKind::None;
            else if (fill == "horizontal") c.fill = FillKind::Horizontal;
            else if (fill == "vertical") c.fill = FillKind::Vertical;
            else if (fill == "radial") c.fill = FillKind::Radial360;
            else Fail(where, "\"fill\" must be none, horizontal, vertical or radial");
            c.fillAmount = Number(j, "fillAmount", 1, where);
            if (c.fillAmount < 0 || c.fillAmount > 1) Fail(where, "\"fillAmount\" must be 0..1");
            c.fillInvert = Bool(j, "fillInvert", false, where);
            c.greyscale = Bool(j, "greyscale", false, where);
            added = &c;
        } else if (type == "texture") {
            static const char* const k[] = {"type", "enabled", "size", "pivot", "colour", "alpha", "depth", "blocksTouch",
                                            "texture", "tiling", "uvOffset"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<Texture>();
            WidgetFields(c, j, where);
            c.textureName = String(j, "texture", where);
            c.tiling = VecOr(j, "tiling", {1, 1}, where);
            c.uvOffset = VecOr(j, "uvOffset", {0, 0}, where);
            added = &c;
        } else if (type == "particleBurst") {
            static const char* const k[] = {"type", "enabled", "size", "pivot", "colour", "alpha", "depth", "blocksTouch",
                                            "sprite", "count", "lifetime", "speed", "particleSize", "spread", "gravity", "seed"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<ParticleBurst>();
            WidgetFields(c, j, where);
            c.spriteName = String(j, "sprite", where);
            c.count = Integer(j, "count", c.count, where);
            // The bound keeps a document from asking for an unlimited number of particles; 0 is
            // allowed.
            if (c.count < 0 || c.count > 1000) Fail(where, "\"count\" must be 0..1000");
            c.lifetimeSeconds = Number(j, "lifetime", c.lifetimeSeconds, where);
            c.speed = Number(j, "speed", c.speed, where);
            c.particleSize = Number(j, "particleSize", c.particleSize, where);
            c.spreadDegrees = Number(j, "spread", c.spreadDegrees, where);
            c.gravity = Number(j, "gravity", c.gravity, where);
            // The seed is read as a signed int and then converted, so a negative one wraps to a
            // large unsigned value: -1 becomes 4294967295. An absent seed is 1, which makes it the
            // same from run to run.
            c.seed = static_cast<uint32_t>(Integer(j, "seed", 1, where));
            added = &c;
        } else if (type == "button") {
            static const char* const k[] = {"type", "enabled", "normalSprite", "pressedSprite", "hitArea", "interactable", "focus"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<Button>();
            c.normalSprite = String(j, "normalSprite", where);
            c.pressedSprite = String(j, "pressedSprite", where);
            c.interactable = Bool(j, "interactable", true, where);
            c.focusFirst = Bool(j, "focus", false, where);
            if (j.contains("hitArea")) {
                const json& h = j["hitArea"];
                const std::string hw = where + ".hitArea";
                if (!h.is_object()) Fail(hw, "must be {\"size\": [w, h], \"centre\": [x, y]}");
                static const char* const hk[] = {"size", "centre"};
                CheckKeys(h, hw, hk);
                if (!h.contains("size")) Fail(hw, "\"size\" is required");
                const Vec2 size = VecOr(h, "size", {}, hw);
                const Vec2 centre = VecOr(h, "centre", {0, 0}, hw);
                if (size.x <= 0 || size.y <= 0) Fail(hw, "\"size\" must be above 0 both ways");
                // The document gives a centre and a size, while the stored rectangle starts at its
                // lowest x and y. Size [100, 40] with centre [10, 0] becomes {-40, -20, 100, 40}.
                c.hitArea = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
            }
            added = &c;
        } else if (type == "textField") {
            static const char* const k[] = {"type", "enabled", "size", "pivot", "colour", "alpha", "depth", "blocksTouch",
                                            "placeholder", "fontSize", "bold", "maxLength", "masked", "filter", "focus"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<TextField>();
            WidgetFields(c, j, where);
            c.placeholder = j.contains("placeholder") ? String(j, "placeholder", where) : "";
            c.fontSize = Number(j, "fontSize", c.fontSize, where);
            if (c.fontSize <= 0) Fail(where, "\"fontSize\" must be above 0");
            c.bold = Bool(j, "bold", false, where);
            const int maxLength = Integer(j, "maxLength", static_cast<int>(c.maxLength), where);
            // Checked while still signed: cast to size_t first, -1 would become a huge limit
            // instead of an error.
            if (maxLength < 0 || maxLength > 100000) Fail(where, "\"maxLength\" must be 0..100000 (0: no limit)");
            c.maxLength = static_cast<size_t>(maxLength);
            c.masked = Bool(j, "masked", false, where);
            const std::string filter = j.contains("filter") ? String(j, "filter", where) : "any";
            // "any" assigns nothing, so the field keeps the filter it was created with.
            if (filter == "name") c.filter = TextField::NameCharacter;
            else if (filter != "any") Fail(where, "\"filter\" must be any or name");
            // The field's own button carries the keyboard focus; "focus" makes it the screen's first.
            Button* button = obj.GetComponent<Button>();
            // Components are added in document order, so a button listed before the text field is
            // found and reused. Its focusFirst is then set from the text field's "focus",
            // replacing what the button's own entry said.
            if (!button) button = &obj.AddComponent<Button>();
            button->focusFirst = Bool(j, "focus", false, where);
            // Points at the field and not at its button, so "enabled": false on a text field turns
            // off the field component alone.
            added = &c;
        } else if (type == "panel") {
            // A panel takes alpha and depth but none of the other widget fields, so WidgetFields
            // is not used and "size" or "colour" here is an unknown field.
            static const char* const k[] = {"type", "enabled", "alpha", "depth"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<Panel>();
            c.alpha = Number(j, "alpha", 1, where);
            c.depth = Integer(j, "depth", 0, where);
            added = &c;
        } else if (type == "scrollView") {
            static const char* const k[] = {"type", "enabled", "axis", "size", "draggable"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<ScrollView>();
            const std::string axis = j.contains("axis") ? String(j, "axis", where) : "horizontal";
            if (axis == "horizontal") c.axis = ScrollView::Axis::Horizontal;
            else if (axis == "vertical") c.axis = ScrollView::Axis::Vertical;
            else Fail(where, "\"axis\" must be horizontal or vertical");
            c.size = VecOr(j, "size", c.size, where);
            c.draggable = Bool(j, "draggable", true, where);
            added = &c;
        } else if (type == "circleCollider") {
            static const char* const k[] = {"type", "enabled", "radius", "offset", "layer"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<CircleCollider>();
            c.radius = Number(j, "radius", c.radius, where);
            if (c.radius <= 0) Fail(where, "\"radius\" must be above 0");
            c.offset = VecOr(j, "offset", {0, 0}, where);
            c.layer = Layer(j, where);
            added = &c;
        } else if (type == "boxCollider") {
            static const char* const k[] = {"type", "enabled", "size", "offset", "layer"};
            CheckKeys(j, where, k);
            auto& c = obj.AddComponent<BoxCollider>();
            c.size = VecOr(j, "size", c.size, where);
            if (c.size.x <= 0 || c.size.y <= 0) Fail(where, "\"size\" must be above 0 both ways");
            c.offset = VecOr(j, "offset", {0, 0}, where);
            c.layer = Layer(j, where);
            added = &c;
        } else {
            // Throws, so `added` is set whenever the line after the chain is reached.
            Fail(where, "unknown component type \"" + type + "\"");
        }
        // Comes last, once the component has all its values, and is the one place where "enabled"
        // is applied for every type.
        added->SetEnabled(enabled);
    }

    // Declared here and defined further down, because its body needs TemplateBuilder, which comes
    // after this class.
    static void Adopt(GameObject& parent, std::unique_ptr<GameObject> child);

    std::string file_;
};

}  // namespace

// Template trees are built outside the engine's scene code; this is the one place that links them.
class TemplateBuilder {
public:
    // Sets both directions of the link: the child's pointer to its parent and the parent's
    // ownership of the child. Appending keeps children in document order. The raw parent pointer
    // stays good when the parent is itself adopted later, as moving a unique_ptr does not move the
    // object.
    static void Adopt(GameObject& parent, std::unique_ptr<GameObject> child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
    }
};

namespace {
void Reader::Adopt(GameObject& parent, std::unique_ptr<GameObject> child) { TemplateBuilder::Adopt(parent, std::move(child)); }
}  // namespace

// Checks run from cheap to costly: size before parsing, depth during it, and fields afterwards in
// Reader. JSON library errors are turned into SceneDocumentError with the file name in front, so
// callers have one type to catch for a bad document.
std::unique_ptr<GameObject> ParseSceneDocument(std::string_view text, std::string_view fileName) {
    if (text.size() > kMaxSceneDocumentBytes) {
        throw SceneDocumentError(std::string(fileName) + ": the document is " + std::to_string(text.size()) +
                                 " bytes; a scene document may hold at most " +
                                 std::to_string(kMaxSceneDocumentBytes) + " bytes");
    }
    // The parser itself keeps its own stack, but the reader below and the tree it makes recurse: the depth is
    // checked while parsing, so a deep document is refused before it costs memory.
    struct TooDeep {};
    // The library passes the current nesting depth with each event, plain values included. In
    // {"size": [1, 2]} the object starts at depth 0, the array at 1, and the numbers arrive at 2,
    // so values inside the deepest container count as a level too.
    const json::parser_callback_t depthCheck = [](int depth, json::parse_event_t, json&) {
        if (depth >= kMaxSceneDocumentDepth) throw TooDeep{};  // the top object is depth 0
        return true;
    };
    json doc;
    try {
        doc = json::parse(text.begin(), text.end(), depthCheck);
    } catch (const TooDeep&) {
        throw SceneDocumentError(std::string(fileName) + ": arrays and objects nest deeper than " +
                                 std::to_string(kMaxSceneDocumentDepth) + " levels");
    } catch (const json::exception& e) {
        // Syntax errors and numbers too large for any type alike.
        throw SceneDocumentError(std::string(fileName) + ": not valid JSON: " + e.what());
    }
    Reader reader(fileName);
    try {
        return reader.Object(doc, "");
    } catch (const json::exception& e) {
        throw SceneDocumentError(std::string(fileName) + ": " + e.what());
    }
}

// Returns the kept tree when there is one, so a document is read and parsed once and later edits
// to the file are not seen. Failures are not kept: after a missing file or a throw, the next call
// tries again from the start.
GameObject* SceneRegistry::LoadTemplate(std::string_view path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second.get();
    const std::string resource = "scenes/" + std::string(path);
    auto text = Resources::LoadText(resource);
    // Resources tries several extensions, so the file found need not be JSON; anything else counts
    // as no document rather than a malformed one.
    if (!text || text->file.extension() != ".json") return nullptr;
    auto tree = ParseSceneDocument(text->text(), text->file.string());
    // Taken before the move, since `tree` is null afterwards. The object itself stays where it is,
    // and the registry owns it from then on; callers must not free it.
    GameObject* raw = tree.get();
    templates_.emplace(std::string(path), std::move(tree));
    return raw;
}

}  // namespace platform
