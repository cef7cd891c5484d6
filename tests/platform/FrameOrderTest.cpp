// The frame order is a contract: input, triggers, Update, calls and tasks, tweens, LateUpdate, draw,
// end-of-frame tasks, deferred destroys.
#include "EngineFixture.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"

using namespace platform;
using svtest::EngineTest;
using svtest::Journal;
using Lines = std::vector<std::string>;

namespace {

class Probe : public Component {
public:
    explicit Probe(Journal& j) : journal(j) {}
    Journal& journal;
    int step = 0;  // 1: arm what falls due next frame; 2: arm what falls due later this frame

    // Carries out the order the test left in step and sets it back to 0 at the end, so an order is
    // run in one frame and not repeated.
    void Update() override {
        journal.Add("Update");
        if (step == 1) {
            // A headless frame lasts 1/60 s, so this call and the zero-length wait below fall due
            // in the next frame. The tween's 1.5 frames are not over after this frame's own tween
            // pass (1/60) but are after the next one (2/60), so it completes in that same next
            // frame.
            Invoke("call", 1.0 / 60.0, [this] { journal.Add("call"); });
            StartTask(Waiter());
            Tween::Position(gameObject(), {1, 0}, 1.5f / 60.0f, {.onComplete = [this] { journal.Add("tween"); }});
        } else if (step == 2) {
            StartTask(EndWaiter());
            // Find's result is dereferenced unchecked, so "Doomed" has to exist before step is set
            // to 2.
            Scene::Destroy(*Scene::Find("Doomed"));
        }
        step = 0;
    }
    Task Waiter() {
        co_await WaitSeconds(0);
        journal.Add("task");
    }
    Task EndWaiter() {
        co_await EndOfFrame{};
        journal.Add("endOfFrame");
    }
    void LateUpdate() override { journal.Add("LateUpdate"); }
    void OnTriggerEnter(GameObject&) override { journal.Add("trigger"); }
};

class InputProbe : public FrameService {
public:
    explicit InputProbe(Journal& j) : journal(j) {}
    void PollFrame() override {
        if (Input::TouchDown()) journal.Add("input");
    }
    Journal& journal;
};

class DestroyProbe : public Component {
public:
    explicit DestroyProbe(Journal& j) : journal(j) {}
    void OnDestroy() override { journal.Add("destroy"); }
    Journal& journal;
};

class RecordingRenderer : public Renderer {
public:
    explicit RecordingRenderer(Journal& j) : journal(j) {}
    void Draw(std::span<const DrawItem>, const ScreenInfo&) override { journal.Add("draw"); }
    Journal& journal;
};

TEST_F(EngineTest, FrameRunsItsPhasesInTheFixedOrder) {
    InputProbe input(journal);
    engine.AddFrameService(input);
    RecordingRenderer renderer(journal);
    headless.SetRenderer(&renderer);

    GameObject& a = Scene::CreateObject("A");
    auto& probe = a.AddComponent<Probe>(journal);
    a.AddComponent<CircleCollider>().radius = 10;
    GameObject& b = Scene::CreateObject("B");
    b.SetLocalPosition({500, 0});
    b.AddComponent<CircleCollider>().radius = 10;
    Scene::CreateObject("Doomed").AddComponent<DestroyProbe>(journal);
    // The two circles of radius 10 stand 500 apart, so this settling frame has no trigger to
    // report.
    headless.Advance(1);

    probe.step = 1;
    headless.Advance(1);
    // Between frames: B onto A, the finger down. Both show in the next frame.
    b.SetLocalPosition({0, 0});
    headless.HoldTouch({0, 0});
    probe.step = 2;
    // Lines from the first two frames are dropped, so the list below holds the third frame alone.
    // Anything armed in frame two that ran too early would be missing from it.
    journal.Clear();
    headless.Advance(1);

    EXPECT_EQ(journal.lines, (Lines{"input", "trigger", "Update", "call", "task", "tween", "LateUpdate", "draw",
                                    "endOfFrame", "destroy"}));
    // The service is a local and dies before the fixture's engine, so it is taken out while it
    // still exists.
    engine.RemoveFrameService(input);
}

}  // namespace
