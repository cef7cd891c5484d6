/*
 * Checks when component callbacks run and what becomes of objects that are switched off,
 * re-parented, copied, destroyed or carried over a scene load. A typical test builds objects
 * through Scene, moves time on with headless.Advance or engine.Run, and compares the lines that
 * Recorder components left in the fixture's journal. Awake, OnEnable and OnDisable show up at once
 * when a change is made, while Start, the updates and destruction wait for a frame, so the place
 * of each Advance matters. Clearing the journal between steps limits a comparison to the latest
 * step. Further tests cover exceptions, quitting, application notices and screen sizes.
 */
#include <deque>
#include <random>
#include <stdexcept>

#include "EngineFixture.h"
#include "platform/Application.h"
#include "platform/Screen.h"
#include "platform/Time.h"

using namespace platform;
using svtest::EngineTest;
using svtest::Recorder;
using Lines = std::vector<std::string>;

namespace {

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, CallbacksComeInOrderFromCreationToDestruction) {
    GameObject& obj = Scene::CreateObject("A");
    obj.AddComponent<Recorder>(journal, "a");
    EXPECT_EQ(journal.lines, (Lines{"a.Awake", "a.OnEnable"}));
    journal.Clear();

    // Two frames show that Start comes once, ahead of the first Update, and is not repeated in the
    // second frame.
    headless.Advance(2);
    EXPECT_EQ(journal.lines, (Lines{"a.Start", "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate"}));
    journal.Clear();

    obj.SetActive(false);
    // The frame run while the object is off adds no lines. Switching it back on gives OnEnable but
    // no second Awake.
    headless.Advance(1);
    obj.SetActive(true);
    EXPECT_EQ(journal.lines, (Lines{"a.OnDisable", "a.OnEnable"}));
    journal.Clear();

    Scene::Destroy(obj);
    EXPECT_TRUE(journal.lines.empty()) << "destroy waits for the end of the frame";
    headless.Advance(1);
    // The object still gets its full Update and LateUpdate in the frame that ends with its
    // destruction. There is no second Start either, although it was disabled and enabled before.
    EXPECT_EQ(journal.lines, (Lines{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(Scene::Find("A"), nullptr);
}

TEST_F(LifecycleTest, AwakeWaitsUntilTheObjectIsFirstActive) {
    GameObject& parent = Scene::CreateObject("P");
    GameObject& child = Scene::CreateObject("C", &parent);
    parent.SetActive(false);
    child.AddComponent<Recorder>(journal, "c");
    headless.Advance(1);
    EXPECT_TRUE(journal.lines.empty());
    // activeSelf is the object's own flag, while activeInHierarchy also needs its ancestors to be
    // active. Only the parent was switched off, so the two differ here.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());

    parent.SetActive(true);
    EXPECT_EQ(journal.lines, (Lines{"c.Awake", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtreeOnce) {
    GameObject& root = Scene::CreateObject("R");
    GameObject& mid = Scene::CreateObject("M", &root);
    GameObject& leaf = Scene::CreateObject("L", &mid);
    root.AddComponent<Recorder>(journal, "r");
    leaf.AddComponent<Recorder>(journal, "l");
    mid.SetActive(false);  // leaf leaves the hierarchy with it
    // The leaf was already disabled through mid, so this adds r.OnDisable alone and no second
    // l.OnDisable.
    root.SetActive(false);
    mid.SetActive(true);  // still under an inactive root: nothing
    // Both mid and root are on again only now, so the leaf is enabled here, after the root.
    root.SetActive(true);
    EXPECT_EQ(journal.lines, (Lines{"r.Awake", "r.OnEnable", "l.Awake", "l.OnEnable", "l.OnDisable", "r.OnDisable",
                                    "r.OnEnable", "l.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoStartOrUpdateUntilEnabled) {
    GameObject& obj = Scene::CreateObject("A");
    auto& rec = obj.AddComponent<Recorder>(journal, "a");
    // AddComponent has already enabled the component, so the journal shows OnEnable followed by
    // OnDisable. Start has not run yet; it is put off, not lost, and comes in the first frame
    // after enabling.
    rec.SetEnabled(false);
    headless.Advance(2);
    EXPECT_EQ(journal.lines, (Lines{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    journal.Clear();
    rec.SetEnabled(true);
    headless.Advance(1);
    EXPECT_EQ(journal.lines, (Lines{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

// Counts its updates in a slot of its own; a copy gets a new slot.
class UpdateCounter : public Cloneable<UpdateCounter> {
public:
    explicit UpdateCounter(std::deque<int>& counts) : counts_(&counts), slot_(NewSlot(counts)) {}
    // Without its own slot a copy would add to the original's count, and the two together would
    // give 2 in one frame. The initialiser of slot_ reads counts_, so counts_ must stay declared
    // before slot_.
    UpdateCounter(const UpdateCounter& other) : Cloneable<UpdateCounter>(other), counts_(other.counts_), slot_(NewSlot(*counts_)) {}
    void Update() override { ++(*counts_)[slot_]; }
    size_t slot() const { return slot_; }

private:
    // Appends a zero and returns its index. Slots are not removed or reused, so an index stays
    // valid when its counter is gone.
    static size_t NewSlot(std::deque<int>& counts) {
        counts.push_back(0);
        return counts.size() - 1;
    }
    std::deque<int>* counts_;
    size_t slot_;
};

// The frame passes skip inactive components through a cached flag; whatever mix of activation, enabling,
// copying, re-parenting, adding and destroying comes before a frame, exactly the components that are active
// and enabled when it starts get one update in it.
TEST_F(LifecycleTest, EveryActiveEnabledComponentAndNoOtherIsUpdatedAfterAnyChanges) {
    std::deque<int> counts;
    std::vector<WeakRef<GameObject>> objects;
    for (int i = 0; i < 12; ++i) {
        // Builds a binary tree: object 0 is the root and object i hangs under (i - 1) / 2, so
        // object 11 is under 5, 5 under 2 and 2 under 0.
        GameObject* parent = i == 0 ? nullptr : objects[static_cast<size_t>(i - 1) / 2].Get();
        GameObject& o = Scene::CreateObject("O" + std::to_string(i), parent);
        o.AddComponent<UpdateCounter>(counts);
        objects.push_back(o.Weak());
    }
    // The fixed seed makes a failure repeatable. The raw generator output is used with %, since
    // the standard fixes that sequence but leaves the library's distributions free to differ.
    std::mt19937 rng(20261223);
    // Draws a random object that is alive and not marked for destruction. Cleared references stay
    // in the list, so a draw can miss; after 20 misses it returns null, and the callers must
    // expect that.
    auto pick = [&]() -> GameObject* {
        for (int tries = 0; tries < 20; ++tries) {
            GameObject* o = objects[rng() % objects.size()].Get();
            if (o && !o->isDestroying()) return o;
        }
        return nullptr;
    };
    auto isAncestorOrSelf = [](const GameObject* a, const GameObject* of) {
        for (const GameObject* p = of; p; p = p->parent())
            if (p == a) return true;
        return false;
    };
    for (int frame = 0; frame < 300; ++frame) {
        for (int op = 0; op < 3; ++op) {
            GameObject* o = pick();
            if (!o) continue;
            switch (rng() % 8) {
            case 0:
            case 1: o->SetActive(!o->activeSelf()); break;
            case 2:
            case 3:
                if (auto* c = o->GetComponent<UpdateCounter>()) c->SetEnabled(!c->enabled());
                break;
            case 4: {
                // A null parent puts the copy at the root: one draw in three on purpose, and also
                // when pick finds nothing. The limit of 60 counts dead entries too, so copying
                // stops for good once the list is full.
                GameObject* parent = rng() % 3 == 0 ? nullptr : pick();
                if (objects.size() < 60) objects.push_back(Scene::Instantiate(*o, parent).Weak());
                break;
            }
            case 5: {
                GameObject* parent = pick();
                // Walks up from the new parent to make sure o is not on the way, because hanging
                // an object under itself or its own descendant would close a loop.
                if (parent && !isAncestorOrSelf(o, parent)) o->SetParent(parent);
                break;
            }
            case 6: o->AddComponent<UpdateCounter>(counts); break;
            case 7:
                // One operation in 32 destroys (1/8 times 1/4), about 28 of the 900, so that the
                // tree is not used up early.
                if (rng() % 4 == 0) Scene::Destroy(*o);
                break;
            }
        }
        // The expectation is taken before the frame runs, since the rule is about the state at its
        // start. Going through the scene's components rather than GetComponent also covers objects
        // that carry several counters.
        std::vector<std::pair<size_t, bool>> expected;
        for (Component* c : Scene::AllComponents())
            if (auto* counter = dynamic_cast<UpdateCounter*>(c)) expected.emplace_back(counter->slot(), counter->isActiveAndEnabled());
        const std::deque<int> before = counts;
        headless.Advance(1);
        for (const auto& [slot, live] : expected)
            ASSERT_EQ(counts[slot] - before[slot], live ? 1 : 0) << "frame " << frame << ", counter " << slot;
    }
}

TEST_F(LifecycleTest, DestroyedObjectStaysReachableUntilTheEndOfTheFrameThenWeakRefsClear) {
    GameObject& obj = Scene::CreateObject("Doomed");
    GameObject& child = Scene::CreateObject("Child", &obj);
    child.AddComponent<Recorder>(journal, "c");
    WeakRef<GameObject> ref = obj.Weak();
    WeakRef<GameObject> childRef = child.Weak();
    Scene::Destroy(obj);
    Scene::Destroy(obj);  // twice is harmless
    EXPECT_TRUE(obj.isDestroying());
    EXPECT_TRUE(child.isDestroying());
    // Destroy only marks the object and its child. Both still exist here, so the reference and the
    // plain C++ references remain usable until the frame ends.
    EXPECT_EQ(ref.Get(), &obj);
    headless.Advance(1);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(childRef.Get(), nullptr);
    EXPECT_EQ(Scene::rootCount(), 0u);
}

TEST_F(LifecycleTest, AChildTakenOutFromUnderADestroyedParentSurvives) {
    GameObject& parent = Scene::CreateObject("Parent");
    GameObject& saved = Scene::CreateObject("Saved", &parent);
    GameObject& lost = Scene::CreateObject("Lost", &parent);
    GameObject& other = Scene::CreateObject("Other");
    Scene::Destroy(parent);
    // Leaving the marked tree takes the mark off the child again, as isDestroying shows below.
    saved.SetParent(&other);
    GameObject& joined = Scene::CreateObject("Joined");
    joined.SetParent(&lost);  // into the doomed tree: goes with it
    headless.Advance(1);
    EXPECT_EQ(Scene::Find("Other/Saved"), &saved);
    EXPECT_FALSE(saved.isDestroying());
    EXPECT_EQ(Scene::Find("Joined"), nullptr);
    // Only "Other" counts as a root: "Saved" is now below it, and "Lost" and "Joined" went with
    // "Parent".
    EXPECT_EQ(Scene::rootCount(), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject& obj = Scene::CreateObject("A");
    auto& rec = obj.AddComponent<Recorder>(journal, "a");
    headless.Advance(1);
    journal.Clear();
    // Lookup hides the component at once, yet it still runs its last Update and LateUpdate before
    // OnDisable and OnDestroy.
    Scene::Destroy(rec);
    EXPECT_EQ(obj.GetComponent<Recorder>(), nullptr) << "a component on its way out is not found";
    headless.Advance(1);
    EXPECT_EQ(journal.lines, (Lines{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(obj.componentCount(), 0u);
    EXPECT_EQ(Scene::Find("A"), &obj);
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlyPersistentTrees) {
    GameObject& keep = Scene::CreateObject("GameInstance");
    GameObject& keptChild = Scene::CreateObject("Registry", &keep);
    keptChild.AddComponent<Recorder>(journal, "kept");
    Scene::DontDestroyOnLoad(keptChild);  // marks its root
    GameObject& gone = Scene::CreateObject("Title");
    gone.AddComponent<Recorder>(journal, "gone");
    headless.Advance(1);
    journal.Clear();

    Scene::Load();
    headless.Advance(1);
    EXPECT_EQ(Scene::Find("Title"), nullptr);
    EXPECT_EQ(Scene::Find("GameInstance/Registry"), &keptChild);
    EXPECT_TRUE(keep.isPersistent());
    // The kept component goes on writing update lines, so the test looks for single entries
    // instead of comparing the whole journal.
    EXPECT_NE(std::find(journal.lines.begin(), journal.lines.end(), "gone.OnDestroy"), journal.lines.end());
    EXPECT_EQ(std::find(journal.lines.begin(), journal.lines.end(), "kept.OnDestroy"), journal.lines.end());
}

TEST_F(LifecycleTest, FindByNameOrPathAndComponentsByType) {
    GameObject& ui = Scene::CreateObject("UI");
    GameObject& title = Scene::CreateObject("Title", &ui);
    GameObject& play = Scene::CreateObject("Play", &title);
    GameObject& hidden = Scene::CreateObject("Hidden", &ui);
    auto& rec = play.AddComponent<Recorder>(journal, "p");
    hidden.AddComponent<Recorder>(journal, "h");
    hidden.SetActive(false);

    // A bare name matches at any depth. A path must name every level from the root, so "UI/Play"
    // fails because "Title" is left out.
    EXPECT_EQ(Scene::Find("Play"), &play);
    EXPECT_EQ(Scene::Find("UI/Title/Play"), &play);
    EXPECT_EQ(Scene::Find("UI/Play"), nullptr);
    EXPECT_EQ(Scene::Find("Hidden"), nullptr);
    EXPECT_EQ(Scene::Find("Hidden", true), &hidden);
    // Here the path starts below the object it is called on, so "UI" is not part of it.
    EXPECT_EQ(ui.FindChild("Title/Play"), &play);
    EXPECT_EQ(ui.GetComponentInChildren<Recorder>(), &rec);
    EXPECT_EQ(Scene::FindObjectOfType<Recorder>(), &rec);
    std::vector<Recorder*> all;
    // With true, inactive objects count too, which adds the recorder on "Hidden" to the one on
    // "Play".
    Scene::FindObjectsOfType<Recorder>(all, true);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(LifecycleTest, WorldTransformComposesParents) {
    GameObject& parent = Scene::CreateObject("P");
    parent.SetLocalPosition({100, 0});
    parent.SetLocalRotation(90);
    parent.SetLocalScale({2, 2});
    GameObject& child = Scene::CreateObject("C", &parent);
    child.SetLocalPosition({10, 0});
    // Scale comes first, then rotation, then the parent's position: (10, 0) becomes (20, 0),
    // turned by 90 degrees (0, 20), and moved by (100, 0) it ends at (100, 20).
    EXPECT_NEAR(child.position().x, 100, 1e-3);
    EXPECT_NEAR(child.position().y, 20, 1e-3);
    // Sets the world position, so the parent's transform has to be undone: (-100, 0) turned back
    // is (0, 100), and halved gives a local position of (0, 50).
    child.SetPosition({0, 0});
    EXPECT_NEAR(child.position().x, 0, 1e-3);
    EXPECT_NEAR(child.position().y, 0, 1e-3);

    // With true the child keeps its place in the world, so the scale 2 and rotation 90 it had from
    // the parent become its own local values.
    child.SetParent(nullptr, true);
    EXPECT_NEAR(child.position().x, 0, 1e-3);
    EXPECT_NEAR(child.localScale().x, 2, 1e-3);
    EXPECT_NEAR(child.localRotation(), 90, 1e-3);
}

class Thrower : public Component {
public:
    explicit Thrower(int& updates) : updates_(&updates) {}
    void Update() override {
        // Counted before the throw, so the test can tell that the component is called again after
        // failing.
        ++*updates_;
        throw std::runtime_error("boom in Update");
    }
    int* updates_;
};

TEST_F(LifecycleTest, AnExceptionInACallbackIsReportedAndTheFrameGoesOn) {
    int updates = 0;
    Scene::CreateObject("Bad").AddComponent<Thrower>(updates);
    Scene::CreateObject("Good").AddComponent<Recorder>(journal, "g");
    headless.Advance(2);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "g.Update"), 2);
    // One report for each of the two throws. This is an ASSERT because the next line reads
    // logged[0].
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "Exception: boom in Update");
}

TEST_F(LifecycleTest, QuitEndsTheLoopAtTheEndOfTheFrameAndTellsEveryComponent) {
    Scene::CreateObject("A").AddComponent<Recorder>(journal, "a");
    // The game's log hook quits on an exception: the same path.
    platform::SetLogHook([](std::string_view, std::string_view, LogType type) {
        // Replaces the fixture's hook, so nothing reaches logged in this test. The code given to
        // Quit is what Run returns below.
        if (type == LogType::Exception) Application::Quit(1);
    });
    int updates = 0;
    Scene::CreateObject("Bad").AddComponent<Thrower>(updates);
    EXPECT_EQ(engine.Run(100), 1);
    EXPECT_EQ(Time::frameCount(), 1);
    // The throw comes in the first frame's Update, yet that frame is completed; the quit notice
    // follows its other lines.
    EXPECT_EQ(journal.lines.back(), "a.Quit");
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "a.Quit"), 1);
}

class AppListener : public Component {
public:
    std::vector<std::string> heard;
    void OnApplicationFocus(bool f) override { heard.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { heard.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { heard.push_back("quit"); }
};

TEST_F(LifecycleTest, ApplicationNoticesReachEveryComponentOnceEach) {
    auto& a = Scene::CreateObject("A").AddComponent<AppListener>();
    headless.SetFocus(false);
    headless.SetPaused(true);
    headless.Advance(2);
    headless.SetPaused(true);  // no change: no notice
    headless.SetPaused(false);
    headless.Advance(1);
    // Pause and focus are separate states: the pause has been lifted, while the focus lost at the
    // start has not come back.
    EXPECT_FALSE(Application::isPaused());
    EXPECT_FALSE(Application::isFocused());
    headless.RequestClose();
    EXPECT_EQ(engine.Run(10), 0);
    EXPECT_EQ(a.heard, (Lines{"blur", "pause", "resume", "quit"}));
}

TEST_F(LifecycleTest, ScreenReportsPixelsSafeAreaAndLayoutSize) {
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920})) << "no inset reported: the whole screen";
    // The layout is 1024 wide and its height follows the screen's shape: 1024 * 1920 / 1080 is
    // about 1820.4.
    EXPECT_NEAR(Screen::LayoutSize().y, 1024.0f * 1920 / 1080, 1e-3);
    headless.SetScreen({1170, 2532, {0, 102, 1170, 2361}});
    headless.Advance(1);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 102, 1170, 2361}));
    // Half the layout width, 512, maps to viewport x 1 on the new screen shape as well, and back
    // again.
    const Vec2 v = Screen::LayoutToViewport({512, 0});
    EXPECT_NEAR(v.x, 1, 1e-6);
    EXPECT_NEAR(Screen::ViewportToLayout(v).x, 512, 1e-3);
}

TEST_F(LifecycleTest, RunStopsAfterTheFrameLimitWithExitCodeZero) {
    EXPECT_EQ(engine.Run(5), 0);
    EXPECT_EQ(Time::frameCount(), 5);
    // Time comes from the frames run, not from a wall clock: 5 frames of 1/60 s, hence the very
    // small tolerance.
    EXPECT_NEAR(Time::realtimeSinceStartup(), 5.0 / 60.0, 1e-12);
}

}  // namespace
