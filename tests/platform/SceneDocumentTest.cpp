// Scene documents, templates and copies.
#include <filesystem>
#include <string>
#include <string_view>

#include "EngineFixture.h"
#include "common/TempResources.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/SceneDocument.h"
#include "platform/Screen.h"
#include "platform/TextField.h"
#include "platform/Widgets.h"

using namespace platform;
using svtest::EngineTest;

namespace {

// A resources folder of our own for each test.
class SceneDocumentTest : public EngineTest {
protected:
    // Members are built before this body runs, so resources_ already has its root here. The scenes
    // folder then exists for each test, including one that would load before writing anything.
    SceneDocumentTest() { std::filesystem::create_directories(resources_.root() / "scenes"); }
    // Puts the text at scenes/<name>.json, which is where Resources::LoadTemplate(name),
    // Scene::Instantiate(name) and Scene::Load(name) look for it. The name given here must
    // therefore match the one loaded later; the "name" inside the JSON is a separate thing.
    void Write(const std::string& name, const std::string& text) { resources_.Write("scenes/" + name + ".json", text); }

    // Googletest builds a new fixture for each test, so documents written by one test are not in
    // the folder of the next. As a member of the derived class it is destroyed before the
    // EngineTest base.
    ScopedResources resources_{"sv-scenes-"};
};

// Shared by the template test and the copy test, which check its exact values. It mixes the short
// and long forms the reader takes: a single number for scale, a hex string and an array for
// colours, and a child that starts inactive.
constexpr const char* kBlock = R"({
  "name": "PlayBlock",
  "position": [0, 300],
  "components": [ {"type": "boxCollider", "size": [180, 180], "layer": 4} ],
  "children": [
    {"name": "Body", "scale": 1.5, "components": [
      {"type": "sprite", "sprite": "block_1", "size": [180, 180], "colour": "#ff8000", "fill": "radial", "fillAmount": 0.5},
      {"type": "label", "text": "12", "fontSize": 64, "align": "centre", "colour": [1, 1, 1, 0.5]}
    ]},
    {"name": "Spark", "active": false, "components": [ {"type": "particleBurst", "count": 8, "lifetime": 0.4} ]}
  ]
})";

// Follows one document from JSON to objects, checking a value of each kind: transform, component
// fields, enum names, colours and the active flag. The ASSERT lines stop the test before a null
// pointer is used.
TEST_F(SceneDocumentTest, DocumentBecomesATemplateTreeWithItsComponents) {
    Write("PlayBlock", kBlock);
    GameObject* t = Resources::LoadTemplate("PlayBlock");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isTemplate());
    // The second load must give the very same pointer, so callers share one template and a change
    // made to it would show for all of them. That is why the other tests change instances instead.
    EXPECT_EQ(Resources::LoadTemplate("PlayBlock"), t) << "parsed once";
    EXPECT_EQ(t->localPosition(), Vec2(0, 300));
    ASSERT_NE(t->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(t->GetComponent<BoxCollider>()->layer, 4);
    GameObject* body = t->FindChild("Body");
    ASSERT_NE(body, nullptr);
    // A single number in "scale" applies to both axes: 1.5 becomes (1.5, 1.5).
    EXPECT_EQ(body->localScale(), Vec2(1.5f, 1.5f));
    const Sprite* s = body->GetComponent<Sprite>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->spriteName, "block_1");
    // The document's word "radial" stands for the full-circle fill, Radial360.
    EXPECT_EQ(s->fill, FillKind::Radial360);
    EXPECT_FLOAT_EQ(s->fillAmount, 0.5f);
    // Hex colour channels are divided by 255. In #ff8000 the green byte is 80 hex, 128 in decimal,
    // so about 0.502 and not exactly one half.
    EXPECT_FLOAT_EQ(s->colour.g, 128.0f / 255.0f);
    const Label* l = body->GetComponent<Label>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text, "12");
    // Colour arrays hold fractions rather than bytes, and the fourth number is the alpha.
    EXPECT_FLOAT_EQ(l->colour.a, 0.5f);
    // FindChild also finds inactive children, so an object that starts switched off can still be
    // reached and turned on.
    EXPECT_FALSE(t->FindChild("Spark")->activeSelf());
    // A document that does not exist gives null, while one that exists but is malformed throws
    // SceneDocumentError, as the tests of bad documents show. Callers have to handle the two
    // separately.
    EXPECT_EQ(Resources::LoadTemplate("NoSuchThing"), nullptr);
}

// Holds the three kinds of pointer that a copy has to get right: an object inside the copied tree,
// a component inside it, and an object outside. Deriving from Cloneable with its own type is what
// lets Scene::Instantiate copy it.
class PlayBlockLike : public Cloneable<PlayBlockLike> {
public:
    GameObject* objBlock = nullptr;
    Label* uiLife = nullptr;
    GameObject* outside = nullptr;
    // An ordinary data field, so it is copied along with the rest. That lets one number show both
    // the copying and the waking of the copy.
    int awakes = 0;
    void Awake() override { ++awakes; }
    // Runs on the copy, whose pointers at first still hold the source's values. Map gives the
    // counterpart for something inside the copied tree and hands back the same pointer for
    // anything else. A pointer field left out here would go on pointing into the source tree.
    void RemapReferences(const CloneMap& map) override {
        objBlock = map.Map(objBlock);
        uiLife = map.Map(uiLife);
        outside = map.Map(outside);
    }
};

// Derives from Component directly, without Cloneable, so copying an object that has it leaves it
// out.
class NotCopyable : public Component {};

TEST_F(SceneDocumentTest, CopiesAreDeepAndIndependentWithReferencesInsideTheCopy) {
    Write("PlayBlock", kBlock);
    // The parent of both the source and the copy, hence outside the tree being copied. It serves
    // as the target of the outside reference.
    GameObject& pool = Scene::CreateObject("POOL_PlayBlock");
    // Instantiating by name returns a pointer that can be null, while instantiating from an object
    // returns a reference, as used for the copy below.
    GameObject& source = *Scene::Instantiate("PlayBlock", &pool);
    auto& game = source.AddComponent<PlayBlockLike>();
    game.objBlock = source.FindChild("Body");
    game.uiLife = game.objBlock->GetComponent<Label>();
    game.outside = &pool;
    source.AddComponent<NotCopyable>();
    // AddComponent on a live object has already called Awake by the time it returns, with no frame
    // needed.
    EXPECT_EQ(game.awakes, 1);

    GameObject& copy = Scene::Instantiate(source, &pool);
    EXPECT_EQ(copy.name(), "PlayBlock");
    EXPECT_EQ(copy.parent(), &pool);
    auto* copied = copy.GetComponent<PlayBlockLike>();
    ASSERT_NE(copied, nullptr);
    // The count of 1 is copied from the source, and the copy's own Awake makes it 2. A result of 1
    // would mean that either the data or the waking was lost.
    EXPECT_EQ(copied->awakes, 2) << "a copy carries the original's data, then wakes up itself";
    EXPECT_EQ(copied->objBlock, copy.FindChild("Body"));
    EXPECT_EQ(copied->uiLife, copy.FindChild("Body")->GetComponent<Label>());
    EXPECT_EQ(copied->outside, &pool) << "references outside the copied tree stay";
    EXPECT_EQ(copy.GetComponent<NotCopyable>(), nullptr);
    // The one log entry comes from NotCopyable, so copying the other components must log nothing.
    EXPECT_EQ(logged.size(), 1u) << "leaving a component out is reported";

    // Writes through the remapped pointer and then reads the source's label, which shows that the
    // two trees share no Label.
    copied->uiLife->text = "99";
    EXPECT_EQ(game.uiLife->text, "12");
    // Each copied collider gets an id of its own; equal ids would make the two blocks
    // indistinguishable by id.
    EXPECT_NE(copy.GetComponent<BoxCollider>()->colliderId(), source.GetComponent<BoxCollider>()->colliderId());
    EXPECT_FALSE(copy.FindChild("Spark")->activeInHierarchy());
}

TEST_F(SceneDocumentTest, AnchorsPinToTheScreenEdgesAndFollowAResize) {
    // The two forms of an anchor: a name such as top-right pins both axes, while an object pins
    // just the axes it lists. With an anchor, position is the offset from that edge.
    Write("Hud", R"({"name": "Hud", "children": [
        {"name": "Coins", "anchor": "top-right", "position": [-100, -60]},
        {"name": "Pause", "anchor": {"y": "bottom"}, "position": [30, 80]}
    ]})");
    GameObject* hud = Scene::Instantiate("Hud");
    ASSERT_NE(hud, nullptr);
    const float top = Screen::LayoutSize().y / 2;  // 1080 x 1920: 910.2 units
    // The layout is 1024 units wide with its origin in the middle, so the right edge is at 512 and
    // an offset of -100 gives 412.
    EXPECT_NEAR(hud->FindChild("Coins")->position().x, 412, 1e-3);
    EXPECT_NEAR(hud->FindChild("Coins")->position().y, top - 60, 1e-3);
    EXPECT_NEAR(hud->FindChild("Pause")->position().x, 30, 1e-3) << "no x anchor: x as placed";
    // The width stays the same and the height grows, so only the vertical edges move. The layout
    // becomes 1024 / 1080 * 2400 = 2275.6 units high, with edges at plus and minus 1137.8: Coins
    // goes to about 1077.8 and Pause to about -1057.8. One frame is run before the positions are
    // read.
    headless.SetScreen({1080, 2400, {}});
    headless.Advance(1);
    EXPECT_NEAR(hud->FindChild("Coins")->position().y, 1024.0f / 1080 * 2400 / 2 - 60, 1e-2);
    EXPECT_NEAR(hud->FindChild("Pause")->position().y, -(1024.0f / 1080 * 2400 / 2) + 80, 1e-2);
}

TEST_F(SceneDocumentTest, SceneLoadInstantiatesTheNamedDocument) {
    Write("Main", R"({"name": "Main", "children": [{"name": "TitleUI"}]})");
    // Exists before the load, so that its absence afterwards shows the old scene was cleared and
    // not just added to.
    Scene::CreateObject("Old");
    Scene::Load("Main");
    headless.Advance(1);
    EXPECT_EQ(Scene::Find("Old"), nullptr);
    // A slash in the name passed to Find walks from parent to child.
    EXPECT_NE(Scene::Find("Main/TitleUI"), nullptr);
}

// One malformed document per row. The what field only labels failure output, while expected is
// matched as a part of the message, so wording around it may change without breaking the row.
struct BadDocument {
    const char* what;
    const char* text;
    const char* expected;  // part of the message after the file name
};

// Adds the row as a parameter to the document fixture, so each row runs as a test with its own
// folder and the shared name Broken cannot meet an earlier row's file.
class BadDocumentTest : public SceneDocumentTest, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(BadDocumentTest, AClearErrorNamesTheFileAndThePlace) {
    const BadDocument& c = GetParam();
    Write("Broken", c.text);
    // A try block is used instead of EXPECT_THROW because the message has to be read. An exception
    // of another type is not caught here and fails the test.
    try {
        Resources::LoadTemplate("Broken");
        FAIL() << c.what << ": no error";
    } catch (const SceneDocumentError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("scenes/Broken.json: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
}

// The first two rows are refused as JSON; the others parse and are refused by the reader's own
// checks. Places in messages start at the root object's name and count from zero, so
// A.children[0].components[0] is the first component of A's first child.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadDocumentTest,
    ::testing::Values(
        BadDocument{"not JSON", R"({"name": "A",)", "not valid JSON"},
        // Found by the fuzzer: a number too large for any type used to escape as an uncaught library error.
        BadDocument{"number overflow", R"({"name": "A", "position": [1.0E77777, 0]})", "not valid JSON"},
        BadDocument{"no name", R"({"position": [0, 0]})", "\"name\" (a non-empty string) is required"},
        BadDocument{"unknown field", R"({"name": "A", "postion": [0, 0]})", "A: unknown field \"postion\""},
        BadDocument{"unknown component", R"({"name": "A", "children": [{"name": "B", "components": [{"type": "labl"}]}]})",
                    "A.children[0].components[0]: unknown component type \"labl\""},
        BadDocument{"bad vector", R"({"name": "A", "position": [1]})", "\"position\" must be [x, y]"},
        BadDocument{"bad colour", R"({"name": "A", "components": [{"type": "sprite", "colour": "#12"}]})",
                    "is not #RRGGBB or #RRGGBBAA"},
        BadDocument{"unknown layer name", R"({"name": "A", "components": [{"type": "circleCollider", "layer": "Nope"}]})",
                    "no layer is named \"Nope\""},
        BadDocument{"layer out of range", R"({"name": "A", "components": [{"type": "boxCollider", "layer": 40}]})",
                    "\"layer\" must be 0..31"},
        BadDocument{"fill amount out of range",
                    R"({"name": "A", "components": [{"type": "sprite", "fillAmount": 2}]})", "\"fillAmount\" must be 0..1"},
        BadDocument{"bad anchor", R"({"name": "A", "anchor": "upper-left"})", "is not an anchor"},
        BadDocument{"unknown text filter",
                    R"({"name": "A", "components": [{"type": "textField", "filter": "digits"}]})",
                    "\"filter\" must be any or name"},
        BadDocument{"negative text length",
                    R"({"name": "A", "components": [{"type": "textField", "maxLength": -1}]})", "\"maxLength\" must be"},
        BadDocument{"hit area without size",
                    R"({"name": "A", "components": [{"type": "button", "hitArea": {"centre": [0, 0]}}]})",
                    "A.components[0].hitArea: \"size\" is required"}));

// An object tree `levels` objects deep: each object's children hold the next (2 * levels - 1 nested JSON levels).
std::string NestedObjects(int levels) {
    std::string text;
    // Each pass opens an object and its children array, two JSON levels, including for the
    // innermost object.
    for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
    // Cuts the array opening off the innermost object, which has no children. This needs levels to
    // be at least 1, since with an empty string the subtraction would wrap around.
    text.resize(text.size() - std::string_view(R"(, "children": [)").size());
    text += "}";
    // Closes the array and object of each outer level, one fewer than levels. For 2 the result is
    // {"name": "N", "children": [{"name": "N"}]}, three levels deep.
    for (int i = 1; i < levels; ++i) text += "]}";
    return text;
}

TEST_F(SceneDocumentTest, DocumentsOverTheSizeOrDepthLimitAreRefusedNamingTheFile) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  // empty: the document loads
    };
    // Valid JSON and only two levels deep, with the spaces inside the array, so nothing but its
    // size can get it refused.
    const std::string wide = R"({"name": "A", "children": [)" + std::string(50 * 1024 * 1024, ' ') + "]}";
    // The limits are tested on both sides. 33 nested objects make 65 levels and 32 make 63, around
    // the limit of 64. The text {"name": "A"} is 13 bytes, so padding of the maximum minus 12 is
    // one byte too many and minus 13 fits exactly. The 10^4 objects take about 290,000 bytes,
    // under the size limit, so it is the depth that refuses them.
    const Case cases[] = {
        // Used to overflow the stack in the recursive reader.
        {"10^5 nested arrays", R"({"name": "A", "position": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nest deeper than 64 levels"},
        {"10^4 nested objects", NestedObjects(10000), "nest deeper than 64 levels"},
        {"just over the depth", NestedObjects(33), "nest deeper than 64 levels"},
        {"just within the depth", NestedObjects(32), ""},
        // Used to take tens of gigabytes.
        {"50 MB", wide, "at most 1048576 bytes"},
        {"one byte over the size", R"({"name": "A"})" + std::string(kMaxSceneDocumentBytes - 12, ' '), "at most 1048576 bytes"},
        {"exactly the size", R"({"name": "A"})" + std::string(kMaxSceneDocumentBytes - 13, ' '), ""},
    };
    // Every case runs in the same fixture but is written under its own name, so a template already
    // loaded cannot answer for a later case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.what, c.text);
        if (*c.expected == '\0') {
            EXPECT_NE(nullptr, Resources::LoadTemplate(c.what));
            continue;
        }
        try {
            Resources::LoadTemplate(c.what);
            // ADD_FAILURE records the failure and lets the loop go on to the remaining cases,
            // where FAIL would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const SceneDocumentError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string("scenes/") + c.what + ".json: "), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
}

TEST_F(SceneDocumentTest, AButtonFromADocumentIsPressedThroughItsOwnHitArea) {
    // The hit area's centre is relative to the button, so it covers x from 200 to 400, just beyond
    // the sprite, which ends at 200. A press that went by the sprite's box instead would be told
    // apart by where it lands.
    Write("Title", R"({"name": "Title", "children": [
        {"name": "PlayButton", "anchor": "bottom", "position": [0, 300], "components": [
            {"type": "sprite", "sprite": "btn_play", "size": [400, 160]},
            {"type": "button", "normalSprite": "btn_play", "pressedSprite": "btn_play_down",
             "hitArea": {"size": [200, 100], "centre": [300, 0]}}
        ]}
    ]})");
    GameObject* title = Scene::Instantiate("Title");
    ASSERT_NE(title, nullptr);
    int clicks = 0;
    title->FindChild("PlayButton")->GetComponent<Button>()->onClick = [&] { ++clicks; };
    // PressButton finds the button by name and has to hit it through that offset area; this
    // accounts for the single click expected at the end.
    EXPECT_TRUE(headless.PressButton("PlayButton"));
    // The sprite's centre is outside the hit area, which lies off to its right.
    headless.HoldTouch(title->FindChild("PlayButton")->position());
    // The touch is held for one frame and released in the next, the full course of a click, so
    // only its place can be why the count stays at 1.
    headless.Advance(1);
    headless.ReleaseTouch();
    headless.Advance(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SceneDocumentTest, ATextFieldFromADocumentTakesTheKeyboardAsTheScreensMainAction) {
    // Name has "focus" set and a filter with a length limit, to show the settings reach the
    // component. Password has neither, and gets the keyboard through Tab alone.
    Write("SignIn", R"({"name": "SignIn", "children": [
        {"name": "Name", "position": [0, 200], "components": [
            {"type": "textField", "size": [600, 80], "placeholder": "Name", "maxLength": 5, "filter": "name",
             "focus": true}
        ]},
        {"name": "Password", "components": [{"type": "textField", "size": [600, 80], "masked": true}]}
    ]})");
    GameObject* screen = Scene::Instantiate("SignIn");
    ASSERT_NE(screen, nullptr);
    TextField* name = screen->FindChild("Name")->GetComponent<TextField>();
    TextField* password = screen->FindChild("Password")->GetComponent<TextField>();
    ASSERT_TRUE(name && password);
    EXPECT_EQ(name->placeholder, "Name");
    EXPECT_TRUE(password->masked);
    // The "focus" setting takes effect when a frame runs, not within Instantiate.
    headless.Advance(1);
    EXPECT_TRUE(name->focused());
    // Keyboard focus is tracked by Button, so a text field is represented by the Button on its own
    // object.
    EXPECT_EQ(Input::FocusedButton(), screen->FindChild("Name")->GetComponent<Button>());
    headless.TypeText("a.b-c_d");
    headless.Advance(1);
    // The filter drops the dot first and the limit of 5 then cuts the rest: a.b-c_d becomes ab-c_d
    // and then ab-c_.
    EXPECT_EQ(name->text(), "ab-c_");
    headless.PressKey(Key::Tab);
    headless.Advance(1);
    EXPECT_TRUE(password->focused());
    // One Button each, the document's field and Awake agreeing on it.
    EXPECT_EQ(screen->FindChild("Password")->componentCount(), 2u);
}

TEST_F(SceneDocumentTest, LayerNamesResolveWhenSetBeforeLoading) {
    // Has to come before the load, because the name is turned into a number while the document is
    // read, and a name not known by then is an error.
    Physics::SetLayerName(2, "Magnet");
    Write("M", R"({"name": "M", "components": [{"type": "circleCollider", "radius": 120, "layer": "Magnet"}]})");
    GameObject* t = Resources::LoadTemplate("M");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetComponent<CircleCollider>()->layer, 2);
}

}  // namespace
