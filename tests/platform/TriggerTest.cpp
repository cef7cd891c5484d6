/*
 * Places circle and box colliders in a scene, runs frames and checks which contacts begin, in what
 * order and in which frame. The Circle and Box helpers also attach a Recorder, which writes lines
 * such as "A.Enter:B" to the fixture's journal; Enters picks those lines out for comparison. A
 * contact between two recorded objects gives two lines, one from each side, so the expected sizes
 * are twice the number of contacts. The journal keeps growing through a test unless it is cleared,
 * so later counts include earlier contacts. Other cases cover layers, point queries and colliders
 * turned off from inside a contact callback.
 */
#include "EngineFixture.h"
#include "platform/Collider.h"

using namespace platform;
using svtest::EngineTest;
using svtest::Recorder;
using Lines = std::vector<std::string>;

namespace {

class TriggerTest : public EngineTest {
protected:
    // The name is used both for the object and for its Recorder, so the two sides of a journal
    // line can be matched with the names given here.
    GameObject& Circle(const char* name, Vec2 at, float radius, int layer = 0) {
        GameObject& o = Scene::CreateObject(name);
        o.SetLocalPosition(at);
        auto& c = o.AddComponent<CircleCollider>();
        c.radius = radius;
        c.layer = layer;
        o.AddComponent<Recorder>(journal, name);
        return o;
    }
    // The size is the full width and height around the position: a box of 20 at x = 19 covers 9 to
    // 29.
    GameObject& Box(const char* name, Vec2 at, Vec2 size, int layer = 0) {
        GameObject& o = Scene::CreateObject(name);
        o.SetLocalPosition(at);
        auto& c = o.AddComponent<BoxCollider>();
        c.size = size;
        c.layer = layer;
        o.AddComponent<Recorder>(journal, name);
        return o;
    }
    // Keeps the journal's order, which lets tests compare the order of callbacks as well as their
    // number.
    Lines Enters() const {
        Lines out;
        for (const auto& l : journal.lines)
            if (l.find(".Enter:") != std::string::npos) out.push_back(l);
        return out;
    }
};

TEST_F(TriggerTest, ContactBeginsOnceAndBothSidesHearOfIt) {
    Circle("Bullet", {0, 0}, 10);
    Box("PlayBlock_1", {15, 0}, {20, 20});
    // The shapes overlap in all five frames, yet each side hears of it once. The object made first
    // is told first.
    headless.Advance(5);
    EXPECT_EQ(Enters(), (Lines{"Bullet.Enter:PlayBlock_1", "PlayBlock_1.Enter:Bullet"}));
}

struct ShapeCase {
    const char* what;
    Vec2 bAt;
    bool box;
    bool meet;
};

class TriggerShapeTest : public TriggerTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TriggerShapeTest, OverlapFollowsTheShapes) {
    const ShapeCase& c = GetParam();
    Circle("A", {0, 0}, 10);
    if (c.box) Box("B", c.bAt, {20, 20});
    else Circle("B", c.bAt, 10);
    headless.Advance(1);
    // A journal with no enter lines means the shapes did not meet, so one comparison serves both
    // kinds of case.
    EXPECT_EQ(!Enters().empty(), c.meet) << c.what;
}

// Two circles of radius 10 meet below a distance of 20; at exactly 20 they do not. For the
// diagonal boxes the nearest corner counts: from {18, 18} it is at (8, 8), about 11.3 away and
// outside the circle, from {15, 15} it is at (5, 5), about 7.1 away and inside.
INSTANTIATE_TEST_SUITE_P(Shapes, TriggerShapeTest,
                         ::testing::Values(ShapeCase{"circles apart", {25, 0}, false, false},
                                           ShapeCase{"circles overlapping", {19, 0}, false, true},
                                           ShapeCase{"circles just touching", {20, 0}, false, false},
                                           ShapeCase{"box beside", {19, 0}, true, true},
                                           ShapeCase{"box diagonal, bounds overlap but shapes do not", {18, 18}, true, false},
                                           ShapeCase{"box diagonal, corner inside", {15, 15}, true, true}));

TEST_F(TriggerTest, LayerMatrixDecidesWhichLayersMeet) {
    constexpr int kPlane = 1, kMagnet = 2, kItem = 3, kBlock = 4;
    Physics::SetLayersMeet(kMagnet, kBlock, false);
    EXPECT_FALSE(Physics::LayersMeet(kBlock, kMagnet)) << "the matrix is symmetric";
    // The magnet's circle covers both blocks, so only the layer matrix keeps PlayBlock out. The
    // plane is out of reach at 300, and the two blocks are 100 apart.
    Circle("Magnet", {0, 0}, 100, kMagnet);
    Circle("PlayBlock", {50, 0}, 10, kBlock);
    Circle("ItemBlock", {-50, 0}, 10, kItem);
    Circle("Plane", {300, 0}, 10, kPlane);
    headless.Advance(1);
    EXPECT_EQ(Enters(), (Lines{"Magnet.Enter:ItemBlock", "ItemBlock.Enter:Magnet"}));
}

TEST_F(TriggerTest, ContactsUseThePositionsTheLastFrameLeft) {
    GameObject& a = Circle("A", {0, 0}, 10);
    Circle("B", {100, 0}, 10);
    headless.Advance(1);
    // Moved by code before the next frame: the contact is seen in that frame's trigger phase.
    a.SetLocalPosition({100, 0});
    headless.Advance(1);
    EXPECT_EQ(Enters().size(), 2u);
}

// Moves its object after the frame's contacts have been found, so the new position first counts
// one frame later.
class MoveInUpdate : public Component {
public:
    void Update() override { gameObject().SetLocalPosition({100, 0}); }
};

TEST_F(TriggerTest, AMoveDuringUpdateShowsInTheNextFrame) {
    GameObject& a = Circle("A", {0, 0}, 10);
    Circle("B", {100, 0}, 10);
    a.AddComponent<MoveInUpdate>();
    headless.Advance(1);
    EXPECT_TRUE(Enters().empty()) << "this frame's contacts were found before Update moved A";
    headless.Advance(1);
    EXPECT_EQ(Enters().size(), 2u);
}

// A contact is forgotten while one side takes no part for a frame or more. Each return therefore
// adds two lines although nothing moved: 2, then 4 after the collider comes back, then 6 after the
// object does.
TEST_F(TriggerTest, LeavingAndComingBackWhileOverlappingBeginsANewContact) {
    GameObject& plane = Circle("Plane", {0, 0}, 10);
    Circle("PlayBlock", {5, 0}, 10);
    headless.Advance(2);
    EXPECT_EQ(Enters().size(), 2u);
    // The shield hides the hit circle for a while; the block is still there when it comes back.
    plane.GetComponent<CircleCollider>()->SetEnabled(false);
    headless.Advance(2);
    plane.GetComponent<CircleCollider>()->SetEnabled(true);
    headless.Advance(2);
    EXPECT_EQ(Enters().size(), 4u);
    plane.SetActive(false);
    headless.Advance(1);
    plane.SetActive(true);
    headless.Advance(1);
    EXPECT_EQ(Enters().size(), 6u);
}

TEST_F(TriggerTest, AnObjectsOwnPartsNeverMeet) {
    GameObject& plane = Circle("Plane", {0, 0}, 10);
    GameObject& magnet = Scene::CreateObject("Magnet", &plane);
    // The child's circle covers its parent's, so only the shared hierarchy keeps them apart. The
    // child has no Recorder, but a contact would still show in the parent's.
    magnet.AddComponent<CircleCollider>().radius = 100;
    headless.Advance(1);
    EXPECT_TRUE(Enters().empty());
}

TEST_F(TriggerTest, ScaleGrowsTheShapes) {
    GameObject& a = Circle("A", {0, 0}, 10);
    Circle("B", {25, 0}, 10);
    headless.Advance(1);
    EXPECT_TRUE(Enters().empty());
    // The radius becomes 20, and 20 + 10 exceeds the distance of 25. Taking the smaller axis would
    // give 5 + 10 and no contact.
    a.SetLocalScale({2, 0.5f});  // circles take the larger axis
    headless.Advance(1);
    EXPECT_EQ(Enters().size(), 2u);
}

TEST_F(TriggerTest, PointQueryReturnsTheEarliestColliderThereOnTheAskedLayers) {
    GameObject& wide = Box("Wide", {0, 0}, {200, 200}, 1);
    GameObject& part = Circle("BombPart", {50, 50}, 20, 2);
    // Both shapes contain the point, and the one made first is returned. The optional second
    // argument is a bit mask, so 1u << 2 asks for layer 2 alone. No frame is run in this test:
    // queries see new and deactivated objects at once.
    EXPECT_EQ(Physics::OverlapPoint({50, 50}), wide.GetComponent<Collider>());
    EXPECT_EQ(Physics::OverlapPoint({50, 50}, 1u << 2), part.GetComponent<Collider>());
    EXPECT_EQ(Physics::OverlapPoint({500, 500}), nullptr);
    part.SetActive(false);
    EXPECT_EQ(Physics::OverlapPoint({50, 50}, 1u << 2), nullptr);
}

TEST_F(TriggerTest, DestroyedColliderLeavesNoContactBehind) {
    GameObject& a = Circle("A", {0, 0}, 10);
    Circle("B", {5, 0}, 10);
    headless.Advance(1);
    Scene::Destroy(a);
    headless.Advance(1);
    Circle("A2", {0, 0}, 10);
    headless.Advance(1);
    // Two lines come from A with B and two from A2 with B. The new circle in the same place must
    // count as a new contact, not as a continuation of the old one.
    EXPECT_EQ(Enters().size(), 4u);
}

TEST_F(TriggerTest, ManyMovingCollidersFindExactlyTheOverlappingPairs) {
    // A row of circles 30 apart with radius 20: each meets only its neighbours, whatever order they were made in.
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        // 17 and 40 share no factor, so the 40 steps fill each slot once, in the scattered order
        // 0, 17, 34, 11 and so on.
        const int slot = (i * 17) % kCount;
        GameObject& o = Scene::CreateObject("C" + std::to_string(slot));
        o.SetLocalPosition({slot * 30.0f, 0});
        o.AddComponent<CircleCollider>().radius = 20;
        o.AddComponent<Recorder>(journal, o.name());
    }
    headless.Advance(3);
    // Neighbours are 30 apart, less than the 40 their radii add up to, while the next ones are 60
    // apart. That makes 39 pairs with two lines each, 78, and the extra frames must not repeat
    // them.
    EXPECT_EQ(Enters().size(), 2u * (kCount - 1));
}

// A component that, on the first contact its object hears of, turns a collider off one way or another.
enum class TurnOff { DisableOwnCollider, DeactivateSelf, DestroySelf, DisableOtherCollider };

// Acts inside the callback, while the frame's remaining contacts are still to be told. It does not
// own the other object, which must exist when the callback comes.
class TurnOffOnContact : public Component {
public:
    TurnOffOnContact(TurnOff how, GameObject& other) : how_(how), other_(&other) {}
    void OnTriggerEnter(GameObject&) override {
        // Without this the contact that begins after the collider returns would turn it off a
        // second time.
        if (done_) return;
        done_ = true;
        switch (how_) {
        case TurnOff::DisableOwnCollider: GetComponent<Collider>()->SetEnabled(false); break;
        case TurnOff::DeactivateSelf: gameObject().SetActive(false); break;
        case TurnOff::DestroySelf: Scene::Destroy(gameObject()); break;
        case TurnOff::DisableOtherCollider: other_->GetComponent<Collider>()->SetEnabled(false); break;
        }
    }

private:
    TurnOff how_;
    GameObject* other_;
    bool done_ = false;
};

struct TurnOffCase {
    const char* what;
    TurnOff how;
    Lines firstFrame;   // A, B and C all overlap; pairs in creation order: A-B, A-C, B-C
    Lines afterReturn;  // the collider turned back on before the next frame, all still overlapping
    friend void PrintTo(const TurnOffCase& c, std::ostream* os) { *os << c.what; }
};

class ContactAfterTurnOffTest : public TriggerTest, public ::testing::WithParamInterface<TurnOffCase> {};

// What a shielded plane touching two blocks, or a bullet between two blocks, depends on: once a callback
// has turned a collider off, the contacts it had not yet been told of are not told at all, and they begin
// when it comes back while still overlapping.
TEST_P(ContactAfterTurnOffTest, PairsAfterTheCallbackNeedBothCollidersStillTakingPart) {
    const TurnOffCase& c = GetParam();
    GameObject& a = Circle("A", {0, 0}, 15);
    GameObject& b = Circle("B", {10, 0}, 15);
    Circle("C", {-10, 0}, 15);
    a.AddComponent<TurnOffOnContact>(c.how, b);
    // The three circles overlap one another: the centres are 10, 10 and 20 apart and the radii add
    // up to 30. A acts during the first pair, A-B. B is still told of that pair, and only later
    // pairs with the missing collider are dropped.
    headless.Advance(1);
    EXPECT_EQ(Enters(), c.firstFrame) << c.what;

    journal.Clear();
    // Undoes the change before another frame runs, so A-B counts as unbroken and is not told
    // again; only the pair that was held back begins. A destroyed object cannot return, and its
    // reference must not be used here.
    switch (c.how) {
    case TurnOff::DisableOwnCollider: a.GetComponent<Collider>()->SetEnabled(true); break;
    case TurnOff::DeactivateSelf: a.SetActive(true); break;
    case TurnOff::DestroySelf: break;
    case TurnOff::DisableOtherCollider: b.GetComponent<Collider>()->SetEnabled(true); break;
    }
    headless.Advance(2);
    EXPECT_EQ(Enters(), c.afterReturn) << c.what << ", after it came back";
}

INSTANTIATE_TEST_SUITE_P(
    TurnOff, ContactAfterTurnOffTest,
    ::testing::Values(
        TurnOffCase{"A disables its own collider", TurnOff::DisableOwnCollider,
                    {"A.Enter:B", "B.Enter:A", "B.Enter:C", "C.Enter:B"}, {"A.Enter:C", "C.Enter:A"}},
        TurnOffCase{"A deactivates its object", TurnOff::DeactivateSelf,
                    {"A.Enter:B", "B.Enter:A", "B.Enter:C", "C.Enter:B"}, {"A.Enter:C", "C.Enter:A"}},
        TurnOffCase{"A destroys its object", TurnOff::DestroySelf,
                    {"A.Enter:B", "B.Enter:A", "B.Enter:C", "C.Enter:B"}, {}},
        TurnOffCase{"A disables B's collider", TurnOff::DisableOtherCollider,
                    {"A.Enter:B", "B.Enter:A", "A.Enter:C", "C.Enter:A"}, {"B.Enter:C", "C.Enter:B"}}));

}  // namespace
